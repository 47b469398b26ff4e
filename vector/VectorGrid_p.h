// SPDX-License-Identifier: MIT
#pragma once

#include "render/HexLayout.h"
#include "vector/LabelFont_p.h"

#include <cairo.h>

namespace cellweave {

// How far from its origin anything a hex draws can reach (its sides at their thickness, gap and
// marker boxes, its label's cell), with the widest and tallest label of the grid.
HexReach ComputeHexReach(const HexLayout& layout, const LabelFont& font);

// A rectangle of the grid image in grid pixels, and the reach of its hexes: drawing for it
// visits only the hexes that can reach it.
struct GridWindow {
    double Left = 0;
    double Top = 0;
    double Right = 0;
    double Bottom = 0;
    HexReach Reach;
};

// Draws the grid of the layout on the context, one unit a grid pixel, (0, 0) the top-left corner
// of the raster grid image (of the map, for a layout on a map). With a window, only the hexes
// that can reach it are drawn: what the context shows inside the window is the same, and a
// caller clips it there.
void DrawVectorGrid(cairo_t* cr, const HexLayout& layout, const LabelFont& font,
                    const GridWindow* window = nullptr);

} // namespace cellweave
