// SPDX-License-Identifier: MIT
#pragma once

#include "common/ByteSink.h"
#include "common/Result.h"
#include "output/ImageStream.h"
#include "render/GridBands.h"

#include <cstdint>
#include <functional>

namespace cellweave {

// How a grid is drawn within a memory budget: whole, as the desktop program draws it, when its
// work image fits; otherwise in bands of BandRows grid rows, each saved as it is finished.
struct BandPlan {
    bool Banded = false;
    std::int64_t BandRows = 0;
};

// The band takes what the writer, which holds writerBytes of its own, leaves of the budget; at
// least 64 rows (or the grid's height), even when the writer alone needs more.
BandPlan PlanBands(const HexGeometry& geometry, std::uint64_t budgetBytes,
                   std::uint64_t writerBytes);

// Told the grid rows written so far after each band.
using BandProgress = std::function<void(std::int64_t rowsDone)>;

// Draws the grid band by band and hands each band to the writer, in the writer's order, then
// finishes the writer. Stops at the first failure with its reason.
Status WriteGridInBands(const GridBandPainter& painter, ImageStreamWriter& writer,
                        std::int64_t bandRows, const BandProgress& progress = {});

} // namespace cellweave
