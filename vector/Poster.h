// SPDX-License-Identifier: MIT
#pragma once

#include "canvas/FontHandle.h"
#include "common/ByteSink.h"
#include "common/Result.h"
#include "render/HexLayout.h"

#include <cstdint>
#include <memory>
#include <string>

namespace cellweave {

enum class PaperOrientation { Portrait, Landscape };

// A sheet as the printer takes it: its size as named (the standard sizes portrait), the margin it
// cannot print on, on every side, and how far neighbouring tiles repeat each other's drawing so
// that one can be trimmed at its edge and glued over the other. All in points (1/72 inch).
struct PosterSheet {
    double WidthPoints = 0;
    double HeightPoints = 0;
    double MarginPoints = 0;
    double OverlapPoints = 0;
    PaperOrientation Orientation = PaperOrientation::Portrait;
};

// A rectangle of the grid, in grid pixels from the raster grid's top-left corner.
struct GridRect {
    double X = 0;
    double Y = 0;
    double Width = 0;
    double Height = 0;
};

// How a grid at its true size is cut into tiles of printable area, one tile a page.
struct PosterLayout {
    // The page as printed (turned for landscape) and its printable area, in points.
    double PageWidth = 0;
    double PageHeight = 0;
    double Margin = 0;
    double Overlap = 0;
    double PrintableWidth = 0;
    double PrintableHeight = 0;
    // The grid the layout was made for, in grid pixels, and the pixels per inch it is shown at.
    double GridWidth = 0;
    double GridHeight = 0;
    double PixelsPerInch = 0;
    std::int32_t Columns = 0;
    std::int32_t Rows = 0;

    std::int32_t TileCount() const { return Columns * Rows; }
    // Tile (column, row), counted from 0: it starts k × (printable − overlap) into the grid and
    // is as large as the printable area, or as what is left of the grid for the last ones.
    GridRect Tile(std::int32_t column, std::int32_t row) const;
};

// The tile grid for a grid of the given size at a resolution; a refusal when the margins leave no
// printable area, the overlap is not less than it, or the tiles would be too many.
[[nodiscard]] Result<PosterLayout> ComputePosterLayout(const PosterSheet& sheet,
                                                       double gridWidthPixels,
                                                       double gridHeightPixels,
                                                       double pixelsPerInch);
// The same for the grid of the layout.
[[nodiscard]] Result<PosterLayout> ComputePosterLayout(const PosterSheet& sheet,
                                                       const HexLayout& grid, double pixelsPerInch);

// "row 2, column 3 of 3 × 4": tile (column 2, row 1) counted from 0 of 3 columns and 4 rows.
std::string PosterTileLabel(std::int32_t column, std::int32_t row, std::int32_t columns,
                            std::int32_t rows);

// A PDF of 1 + TileCount() pages of the layout's size: first the whole grid scaled to the
// printable area with the tiles outlined and numbered in reading order, then each tile in reading
// order at its true size, drawn from the grid's vectors and clipped to the printable area, with
// trim marks at its corners and its label in the bottom margin. The layout must have been made for
// this grid at this resolution.
[[nodiscard]] Status EncodePoster(ByteSink& sink, const HexLayout& grid,
                                  std::shared_ptr<const FontHandle> numberFont,
                                  double pixelsPerInch, const PosterLayout& layout);

// The same into a file that replaces the one at the path only once it is complete.
[[nodiscard]] Status WritePosterFile(const std::string& path, const HexLayout& grid,
                                     std::shared_ptr<const FontHandle> numberFont,
                                     double pixelsPerInch, const PosterLayout& layout);

} // namespace cellweave
