// SPDX-License-Identifier: MIT
#pragma once

#include "canvas/RasterImage.h"
#include "render/GridBands.h"

#include <cstdint>
#include <functional>

namespace cellweave {

// The chunk height CreateHexGrid draws a work image of this height in on this many threads.
std::int64_t WorkChunkRows(std::int64_t height, int threads);

// Draws the painter's work image (fresh, every pixel 0) in chunks of chunkRows rows on up to
// threads threads, the calling one among them. afterChunk(done, chunks) runs on the calling
// thread only. Returns false when a thread could not open its canvas.
bool DrawWorkImage(const GridBandPainter& painter, RasterImage& work, int threads,
                   std::int64_t chunkRows,
                   const std::function<void(std::int64_t done, std::int64_t chunks)>& afterChunk);

} // namespace cellweave
