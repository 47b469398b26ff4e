// SPDX-License-Identifier: MIT
#pragma once

#include "canvas/Canvas.h"
#include "canvas/FontHandle.h"
#include "canvas/RasterImage.h"
#include "common/Result.h"
#include "render/GridSettings.h"
#include "render/HexGeometry.h"
#include "render/Numbering.h"

#include <cstdint>
#include <memory>

namespace cellweave {

class VisibleCellParts;

// The refusals CreateHexGrid makes before it works anything out, with the texts it shows.
Status CheckGridCounts(const GridSettings& settings, std::int32_t rows, std::int32_t cols);

// The grid CreateHexGrid makes, drawn a band of rows at a time: everything one rendering derives
// from the settings is worked out once here, after which bands are drawn in any order, on any
// number of threads at once (drawing reads this object and changes nothing in it). Every band
// holds exactly the pixels of the same rows of the whole grid.
class GridBandPainter {
  public:
    // Fails with the texts CreateHexGrid shows for the same settings: a count below 1, or a work
    // image too large for the canvas's int coordinates ("Image is too large!").
    static Result<GridBandPainter> Create(const GridSettings& settings,
                                          std::shared_ptr<const FontHandle> numberFont,
                                          std::int32_t rows, std::int32_t cols);

    std::int64_t GridWidth() const { return geometry_.GridWidth; }
    std::int64_t GridHeight() const { return geometry_.GridHeight; }
    const HexGeometry& Geometry() const { return geometry_; }

    // Replaces the band, an Rgba8888 image GridWidth wide, with grid rows firstGridRow ..
    // firstGridRow + band height - 1. Fails when the band does not fit the grid or another
    // canvas is open on this thread.
    Status DrawBand(RasterImage& band, std::int64_t firstGridRow) const;

    // The background and the hexes of work-image rows top .. bottom - 1 on a canvas open on the
    // work image (or a window of it) whose pixels there are still 0. Stores nothing outside
    // those rows.
    void DrawWorkRows(Canvas& canvas, std::int64_t top, std::int64_t bottom) const;

  private:
    GridBandPainter() = default;
    std::int64_t FirstKeptHex() const;
    void ComputeReach();
    void FindVisibleLabels();

    GridSettings settings_;
    std::shared_ptr<const FontHandle> numberFont_;
    std::int32_t rows_ = 0, cols_ = 0;
    HexGeometry geometry_;
    NumberingState numbering_;
    std::int64_t firstKept_ = -1;
    // The rows a hex's drawing can reach, from its origin's Y: ReachTop to ReachBottom - 1.
    std::int64_t reachTop_ = 0, reachBottom_ = 0;
    // What shows of each label, by the hexes' drawing order; none when labels barely overlap.
    std::shared_ptr<const VisibleCellParts> visibleLabels_;
};

} // namespace cellweave
