// SPDX-License-Identifier: MIT
#pragma once

#include "render/GridSettings.h"
#include "vector/LabelFont_p.h"

#include <cairo.h>

namespace cellweave {

// Draws the grid of the settings on the context, one unit a grid pixel, (0, 0) the top-left
// corner of the raster grid image. The settings have been checked as the renderer checks them.
void DrawVectorGrid(cairo_t* cr, const GridSettings& settings, const LabelFont& font);

} // namespace cellweave
