// SPDX-License-Identifier: MIT
#pragma once

#include "common/ByteSink.h"
#include "common/Progress.h"
#include "common/Result.h"
#include "output/ImageStream.h"
#include "render/GridBands.h"

#include <cstdint>
#include <functional>

namespace cellweave {

// How a grid is drawn within a memory budget: in bands of BandRows grid rows, each saved as it is
// finished while the next is drawn. LimitedByMemory: the whole work image would not fit.
// BandRows 0: not even one row fits beside the writer; LeastBudget is then the budget that holds
// one.
struct BandPlan {
    bool LimitedByMemory = false;
    std::int64_t BandRows = 0;
    std::uint64_t LeastBudget = 0;
};

// Bands of 512 rows (two of the PNG writer's pieces) when the whole image fits the budget; else
// the band takes what the writer, which holds writerBytes of its own, leaves of the budget, down
// to a single row for a grid so wide that a few rows fill the budget. Never more than the grid's
// height.
BandPlan PlanBands(const HexLayout& layout, std::uint64_t budgetBytes, std::uint64_t writerBytes);

// Hands an image of `height` rows to the writer a band of bandRows rows at a time (the last one
// shorter), in the writer's order, each band as band(first row, rows) makes it, then finishes the
// writer; the "Working" stage is told the rows written after each band. Stops at the first
// failure with its reason.
using MakeBand = std::function<Result<const RasterImage*>(std::int64_t first, std::int64_t rows)>;
Status WriteBands(ImageStreamWriter& writer, std::int64_t height, std::int64_t bandRows,
                  const MakeBand& band, ProgressReporter* progress = nullptr);

// Draws the grid band by band and hands each band to the writer, in the writer's order, then
// finishes the writer; the "Working" stage is told the grid rows written after each band. Stops
// at the first failure with its reason.
Status WriteGridInBands(const GridBandPainter& painter, ImageStreamWriter& writer,
                        std::int64_t bandRows, ProgressReporter* progress = nullptr);

} // namespace cellweave
