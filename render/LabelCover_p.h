// SPDX-License-Identifier: MIT
#pragma once

#include "canvas/IntRect.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cellweave {

// Text cells replace every pixel under them, so a cell drawn later hides all of an earlier one
// it covers, whatever was blended in between. Given the cells in the order they are drawn, this
// finds the part of each that no later cell covers, as rectangles cut to the image: drawing only
// those gives the same pixels as drawing every cell whole, at the cost of the pixels that show.
class VisibleCellParts {
  public:
    VisibleCellParts(const std::vector<IntRect>& cellsInDrawingOrder, const IntRect& image);

    // The rectangles of the cell at this place in the drawing order that stay visible; empty for
    // a cell that is hidden or outside the image.
    const std::vector<IntRect>& PartsOf(std::size_t index) const { return parts_[index]; }

  private:
    std::vector<std::vector<IntRect>> parts_;
};

// Whether the cells, cut to the image, would write its pixels over and over: only then is
// working out the visible parts worth its own cost.
bool CellsOverdrawImage(const std::vector<IntRect>& cells, const IntRect& image);

} // namespace cellweave
