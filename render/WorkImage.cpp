// SPDX-License-Identifier: MIT
#include "render/WorkImage_p.h"

#include "canvas/Canvas.h"
#include "common/WorkerThreads.h"

#include <algorithm>
#include <atomic>

namespace cellweave {
namespace {

// Hands out the work image's rows in chunks to the threads that draw them. A chunk is drawn
// whole by one thread, background first, and a canvas reads only the rows it stores, so no
// thread ever reads a row another one writes.
class ChunkQueue {
  public:
    ChunkQueue(const GridBandPainter& painter, RasterImage& work, std::int64_t chunkRows)
        : painter_(painter), work_(work), height_(work.Height()),
          chunkRows_(std::max<std::int64_t>(chunkRows, 1)),
          chunks_((height_ + chunkRows_ - 1) / chunkRows_) {}

    std::int64_t Chunks() const { return chunks_; }
    bool Failed() const { return failed_.load(); }

    // Draws chunks until none are left; after each one, tells afterChunk how many are done.
    template <class AfterChunk> void Work(AfterChunk afterChunk) {
        Canvas canvas;
        if (!canvas.BeginDrawing(&work_)) {
            failed_ = true;
            return;
        }
        for (;;) {
            const std::int64_t chunk = next_.fetch_add(1);
            if (chunk >= chunks_) break;
            const std::int64_t top = chunk * chunkRows_;
            const std::int64_t bottom = std::min(height_, top + chunkRows_);
            canvas.RestrictRows(static_cast<int>(top), static_cast<int>(bottom));
            painter_.DrawWorkRows(canvas, top, bottom);
            afterChunk(done_.fetch_add(1) + 1);
        }
    }

  private:
    const GridBandPainter& painter_;
    RasterImage& work_;
    const std::int64_t height_;
    const std::int64_t chunkRows_, chunks_;
    std::atomic<std::int64_t> next_{0}, done_{0};
    std::atomic<bool> failed_{false};
};

} // namespace

std::int64_t WorkChunkRows(std::int64_t height, int threads) {
    // Enough chunks for the threads to even out and for the progress bar to move, but tall
    // enough that the hexes cut by a chunk's edge (drawn once for each chunk) stay a small part.
    const std::int64_t chunks = std::int64_t{std::max(threads, 1)} * 16;
    return std::max<std::int64_t>(256, (height + chunks - 1) / chunks);
}

bool DrawWorkImage(const GridBandPainter& painter, RasterImage& work, int threads,
                   std::int64_t chunkRows,
                   const std::function<void(std::int64_t done, std::int64_t chunks)>& afterChunk) {
    ChunkQueue queue(painter, work, chunkRows);
    const std::int64_t chunks = queue.Chunks();
    const int used = static_cast<int>(std::clamp<std::int64_t>(threads, 1, chunks));
    // Only this thread, part 0, reports: the reporter may be a window that belongs to it. The
    // chunks are handed out as asked for, so fewer threads draw the same pixels.
    ShareOut(used, [&](int part) {
        if (part == 0)
            queue.Work([&](std::int64_t done) { afterChunk(done, chunks); });
        else
            queue.Work([](std::int64_t) {});
    });
    return !queue.Failed();
}

} // namespace cellweave
