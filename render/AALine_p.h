// SPDX-License-Identifier: MIT
#pragma once

#include "canvas/Canvas.h"

namespace cellweave {

// Softens a slanted side: tints the pixels next to the ideal line from (x1, y1) to (x2, y2) with
// alpha 64, through the canvas's current mode; the end points get the full colour. Draws nothing
// when either end point lies outside the canvas.
void DrawAALine(Canvas& canvas, int x1, int y1, int x2, int y2, Color color);

// Spreads the colour over the 2 x 2 block around (x, y) with bilinear weights; pixels outside the
// canvas are skipped.
void PlotAAPixel(Canvas& canvas, float x, float y, float red, float green, float blue);

} // namespace cellweave
