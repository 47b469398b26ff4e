// SPDX-License-Identifier: MIT
#include "render/HexGrid.h"

#include "canvas/Canvas.h"
#include "common/WorkerThreads.h"
#include "render/GridBands.h"
#include "render/HexGeometry.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace cellweave {
namespace {

// Hands out the work image's rows in chunks to the threads that draw them. A chunk is drawn
// whole by one thread, background first, so no thread ever reads a row another one writes.
class ChunkQueue {
  public:
    ChunkQueue(const GridBandPainter& painter, RasterImage& work, int threads)
        : painter_(painter), work_(work), height_(work.Height()) {
        // Enough chunks for the threads to even out and for the progress bar to move, but few
        // enough that hexes cut by a chunk's edge (drawn once for each chunk) stay a small part.
        const std::int64_t perThread = 16;
        chunkRows_ = std::max<std::int64_t>(256, (height_ + threads * perThread - 1) /
                                                     (threads * perThread));
        chunks_ = (height_ + chunkRows_ - 1) / chunkRows_;
    }

    std::int64_t Chunks() const { return chunks_; }
    std::int64_t Done() const { return done_.load(std::memory_order_acquire); }
    bool Failed() const { return failed_.load(); }

    // Draws chunks until none are left; after each one, tells the caller how many are done.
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
            afterChunk(done_.fetch_add(1, std::memory_order_acq_rel) + 1);
        }
    }

  private:
    const GridBandPainter& painter_;
    RasterImage& work_;
    const std::int64_t height_;
    std::int64_t chunkRows_ = 0, chunks_ = 0;
    std::atomic<std::int64_t> next_{0}, done_{0};
    std::atomic<bool> failed_{false};
};

} // namespace

int HexGridRenderer::CreateHexGrid(const GridSettings& settings,
                                   std::shared_ptr<const FontHandle> numberFont,
                                   std::int32_t hexesPerColumn, std::int32_t hexesPerRow) {
    const std::int32_t rows = hexesPerColumn, cols = hexesPerRow;
    if (const Status counts = CheckGridCounts(settings, rows, cols); !counts) {
        reporter_.ShowError(counts.Error());
        return 0;
    }
    const HexGeometry geometry = ComputeHexGeometry(settings, rows, cols);
    reporter_.ShowSizeText(ImageSizeText(geometry.GridWidth, geometry.GridHeight));

    std::unique_ptr<RasterImage> work =
        CreateRasterImage(geometry.WorkWidth(), geometry.WorkHeight(), PixelFormat::Rgba8888);
    if (!work) {
        reporter_.ShowError("Image is too large!");
        return 0;
    }
    // Nothing reads the previous grid while this one is drawn; letting it go now keeps the
    // peak at one work image.
    gridImage_.reset();
    reporter_.ShowProgress();

    Result<GridBandPainter> painter =
        GridBandPainter::Create(settings, std::move(numberFont), rows, cols);
    if (!painter) {
        reporter_.ReportCreationFailure("CreateHexGrid", __LINE__);
        reporter_.HideProgress();
        return 0;
    }

    // The bar takes the values the loop over columns (Vertical) or rows (Horizontal) gives, from
    // the ring's -1 to the last, each once and in order, spread over the chunks as they finish.
    const std::int32_t outer = settings.Orientation == Orientation::Vertical ? cols : rows;
    std::int64_t shown = -2; // the last column or row whose value the bar has
    auto showProgress = [&](std::int64_t done, std::int64_t chunks) {
        const std::int64_t reached = -1 + done * (std::int64_t{outer} + 1) / chunks;
        for (; shown < reached; ++shown)
            reporter_.SetProgress(static_cast<int>((shown + 1) * 100 / outer));
    };
    showProgress(0, 1);

    ChunkQueue queue(*painter, *work, WorkerThreads());
    const int threads = static_cast<int>(std::min<std::int64_t>(WorkerThreads(), queue.Chunks()));
    std::vector<std::thread> helpers;
    for (int t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back([&queue] { queue.Work([](std::int64_t) {}); });
        } catch (const std::system_error&) {
            break; // fewer threads draw the same pixels
        }
    }
    // Only this thread reports: the reporter may be a window that belongs to it.
    queue.Work([&](std::int64_t done) { showProgress(done, queue.Chunks()); });
    for (std::thread& helper : helpers) helper.join();
    if (queue.Failed()) {
        reporter_.ReportCreationFailure("CreateHexGrid", __LINE__);
        reporter_.HideProgress();
        return 0;
    }
    showProgress(queue.Chunks(), queue.Chunks());

    // The rows move up inside the work buffer, so the cut-out needs no second fresh buffer.
    work->CropInPlace(static_cast<int>(geometry.Margin), static_cast<int>(geometry.Margin),
                      static_cast<int>(geometry.GridWidth), static_cast<int>(geometry.GridHeight));
    gridImage_ = std::move(work);
    reporter_.HideProgress();
    return 1;
}

} // namespace cellweave
