// SPDX-License-Identifier: MIT
#pragma once

#include "canvas/Canvas.h"
#include "canvas/FontHandle.h"
#include "canvas/RasterImage.h"
#include "common/Result.h"
#include "render/GridSettings.h"
#include "render/HexLayout.h"

#include <cstdint>
#include <memory>
#include <utility>

namespace cellweave {

class VisibleCellParts;

// The grid CreateHexGrid makes, drawn a band of rows at a time: everything one rendering derives
// from the settings is worked out once here, after which bands are drawn in any order, on any
// number of threads at once (drawing reads this object and changes nothing in it). Every band
// holds exactly the pixels of the same rows of the whole grid.
class GridBandPainter {
  public:
    // The labels in numberFont (the canvas's default font when there is none). Fails with the
    // text CreateHexGrid shows for a work image too large for the canvas's int coordinates
    // ("Image is too large!").
    static Result<GridBandPainter> Create(HexLayout layout,
                                          std::shared_ptr<const FontHandle> numberFont);

    std::int64_t GridWidth() const { return layout_.ImageWidth(); }
    std::int64_t GridHeight() const { return layout_.ImageHeight(); }
    const HexLayout& Layout() const { return layout_; }

    // Replaces the band, an Rgba8888 image GridWidth wide, with grid rows firstGridRow ..
    // firstGridRow + band height - 1. Fails when the band does not fit the grid or another
    // canvas is open on this thread.
    Status DrawBand(RasterImage& band, std::int64_t firstGridRow) const;

    // The background and the hexes of work-image rows top .. bottom - 1 on a canvas open on the
    // work image (or a window of it) whose pixels there are still 0. Stores nothing outside
    // those rows.
    void DrawWorkRows(Canvas& canvas, std::int64_t top, std::int64_t bottom) const;

  private:
    GridBandPainter(HexLayout layout, std::shared_ptr<const FontHandle> numberFont)
        : layout_(std::move(layout)), numberFont_(std::move(numberFont)) {}
    std::int64_t FirstKeptHex() const;
    void FindVisibleLabels();

    HexLayout layout_;
    std::shared_ptr<const FontHandle> numberFont_;
    std::int64_t firstKept_ = -1;
    // What a hex's drawing can reach from its origin.
    HexReach reach_;
    // What shows of each label, by the hexes' drawing order; none when labels barely overlap.
    std::shared_ptr<const VisibleCellParts> visibleLabels_;
};

} // namespace cellweave
