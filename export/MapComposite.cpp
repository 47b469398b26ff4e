// SPDX-License-Identifier: MIT
#include "export/MapComposite.h"

#include "canvas/Canvas.h"
#include "export/PictureUnderlay.h"
#include "vector/VectorRaster.h"

#include "common/WorkerThreads.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

namespace cellweave {

Result<HexLayout> MapLayout(const GridSettings& settings, const MapPlacement& placement) {
    if (placement.IsWholePixels()) {
        GridSettings whole = settings;
        whole.HexSide = static_cast<std::int32_t>(placement.Side);
        return HexLayout::Create(whole);
    }
    return HexLayout::CreateOnMap(settings, placement);
}

namespace {

// cairo's coverage of a pixel depends a little on the size of the surface it draws on, so every
// drawing of a map grid, whole or a window of it, goes through the same fixed tiles. The window
// (inside the width x height image) lands at the top-left corner of `into`. Tiles are shared out
// among the threads; each writes only its tiles' pixels.
Status DrawMapTiles(const GridRasterizer& rasterizer, std::int64_t width, std::int64_t height,
                    const IntRect& window, RasterImage& into) {
    const std::int64_t firstX = window.X / MapTileSize * MapTileSize;
    const std::int64_t firstY = window.Y / MapTileSize * MapTileSize;
    std::vector<IntRect> tiles;
    for (std::int64_t tileY = firstY; tileY < window.Bottom(); tileY += MapTileSize)
        for (std::int64_t tileX = firstX; tileX < window.Right(); tileX += MapTileSize)
            tiles.push_back(
                IntRect{tileX, tileY, MapTileSize, MapTileSize}.Intersected({0, 0, width, height}));
    std::atomic<std::size_t> next{0};
    std::mutex lock;
    Status outcome = Status::Ok();
    auto work = [&] {
        for (std::size_t k = next++; k < tiles.size(); k = next++) {
            const IntRect part = tiles[k].Intersected(window);
            const Status drawn =
                rasterizer.DrawWindow(tiles[k], part, into, part.X - window.X, part.Y - window.Y);
            if (!drawn) {
                const std::lock_guard<std::mutex> held(lock);
                outcome = drawn;
                return;
            }
        }
    };
    const std::size_t threads =
        std::min(tiles.size(), static_cast<std::size_t>(std::max(WorkerThreads(), 1)));
    ShareOut(static_cast<int>(threads), [&](int) { work(); });
    return outcome;
}

} // namespace

Result<std::unique_ptr<RasterImage>> RasterizeMapGrid(const HexLayout& layout,
                                                      std::shared_ptr<const FontHandle> numberFont,
                                                      std::int64_t width, std::int64_t height,
                                                      const IntRect& asked) {
    using Out = Result<std::unique_ptr<RasterImage>>;
    const IntRect window = asked.Intersected({0, 0, width, height});
    if (window.IsEmpty()) return Out::Failure("the window shows nothing of the map");
    Result<GridRasterizer> rasterizer = GridRasterizer::Create(layout, std::move(numberFont));
    if (!rasterizer) return Out::Failure(rasterizer.Error());
    std::unique_ptr<RasterImage> grid =
        CreateRasterImage(window.Width, window.Height, PixelFormat::Rgba8888);
    if (grid == nullptr) return Out::Failure("Image is too large!");
    if (Status drawn = DrawMapTiles(*rasterizer, width, height, window, *grid); !drawn)
        return Out::Failure(drawn.Error());
    return Out(std::move(grid));
}

Result<MapComposite> MapComposite::Create(const HexLayout& layout,
                                          std::shared_ptr<const FontHandle> numberFont,
                                          const RasterImage* picture, std::int64_t offsetX,
                                          std::int64_t offsetY) {
    MapComposite composite(layout, std::move(numberFont), picture);
    composite.width_ = picture != nullptr ? picture->Width() : layout.ImageWidth();
    composite.height_ = picture != nullptr ? picture->Height() : layout.ImageHeight();
    if (layout.Map()) {
        Result<GridRasterizer> rasterizer = GridRasterizer::Create(layout, composite.numberFont_);
        if (!rasterizer) return Result<MapComposite>::Failure(rasterizer.Error());
        composite.rasterizer_.emplace(std::move(*rasterizer));
    } else {
        Result<GridBandPainter> painter = GridBandPainter::Create(layout, composite.numberFont_);
        if (!painter) return Result<MapComposite>::Failure(painter.Error());
        composite.painter_.emplace(std::move(*painter));
        if (picture != nullptr) {
            composite.offsetX_ = offsetX;
            composite.offsetY_ = offsetY;
        }
    }
    return composite;
}

Result<MapComposite> MapComposite::CreateOverlay(const HexLayout& layout,
                                                 std::shared_ptr<const FontHandle> numberFont,
                                                 std::int64_t width, std::int64_t height,
                                                 std::int64_t offsetX, std::int64_t offsetY) {
    Result<MapComposite> composite = Create(layout, std::move(numberFont), nullptr);
    if (!composite) return composite;
    composite->overlay_ = true;
    composite->width_ = width;
    composite->height_ = height;
    if (!layout.Map()) {
        composite->offsetX_ = offsetX;
        composite->offsetY_ = offsetY;
    }
    return composite;
}

namespace {

// The buffer kept when it has the size and format, a fresh one otherwise.
bool Fit(std::unique_ptr<RasterImage>& image, std::int64_t width, std::int64_t height,
         PixelFormat format) {
    if (image == nullptr || image->Width() != width || image->Height() != height ||
        image->Format() != format) {
        // the old buffer goes first, so that the two are never held together
        image.reset();
        image = CreateRasterImage(width, height, format);
    }
    return image != nullptr;
}

} // namespace

Result<std::unique_ptr<RasterImage>> MapComposite::Compose(const IntRect& asked) const {
    using Out = Result<std::unique_ptr<RasterImage>>;
    MapScratch scratch;
    Result<const RasterImage*> composed = Compose(asked, scratch);
    if (!composed) return Out::Failure(composed.Error());
    return Out(std::move(scratch.View));
}

Result<const RasterImage*> MapComposite::Compose(const IntRect& asked, MapScratch& scratch) const {
    using Out = Result<const RasterImage*>;
    const IntRect window = asked.Intersected({0, 0, width_, height_});
    if (window.IsEmpty()) return Out::Failure("the window shows nothing of the map");
    const PixelFormat format = picture_ != nullptr ? picture_->Format() : PixelFormat::Rgba8888;
    if (!Fit(scratch.View, window.Width, window.Height, format))
        return Out::Failure("not enough memory for the view");
    RasterImage& out = *scratch.View;
    // Over a picture every pixel starts as the picture's, in an overlay as transparent; the
    // grid alone covers the whole view.
    if (picture_ != nullptr) {
        for (int y = 0; y < out.Height(); ++y)
            std::memcpy(out.Row(y), picture_->Row(static_cast<int>(window.Y) + y) + window.X,
                        static_cast<std::size_t>(out.Width()) * sizeof(Color));
    } else if (overlay_) {
        for (int y = 0; y < out.Height(); ++y)
            std::memset(out.Row(y), 0, static_cast<std::size_t>(out.Width()) * sizeof(Color));
    }
    const Status drawn = painter_ ? DrawIntegerGrid(out, window, scratch.Grid)
                                  : DrawMapGrid(out, window, scratch.Grid);
    if (!drawn) return Out::Failure(drawn.Error());
    return Out(scratch.View.get());
}

// Only the grid's part under the window is drawn; the painter stores nothing outside it and
// gives each pixel what the whole rendering gives it. The rows are shared out among the threads,
// each drawing and laying its own rows.
Status MapComposite::DrawIntegerGrid(RasterImage& out, const IntRect& window,
                                     std::unique_ptr<RasterImage>& grid) const {
    const HexLayout& layout = painter_->Layout();
    const IntRect gridPart =
        IntRect{window.X - offsetX_, window.Y - offsetY_, window.Width, window.Height}.Intersected(
            {0, 0, layout.ImageWidth(), layout.ImageHeight()});
    if (gridPart.IsEmpty()) return Status::Ok();
    if (!Fit(grid, gridPart.Width, gridPart.Height, PixelFormat::Rgba8888))
        return Status::Failure("not enough memory for the view");
    const int x = static_cast<int>(gridPart.X + offsetX_ - window.X);
    const int y = static_cast<int>(gridPart.Y + offsetY_ - window.Y);
    const std::int64_t margin = layout.Margin();
    const CanvasWindow held{
        static_cast<int>(margin + gridPart.X), static_cast<int>(margin + gridPart.Y),
        static_cast<int>(layout.WorkWidth()), static_cast<int>(layout.WorkHeight())};
    std::atomic<bool> failed{false};
    // grid rows first .. last - 1
    auto drawRows = [&](int first, int last) {
        {
            Canvas canvas;
            if (!canvas.BeginDrawing(grid.get(), held)) {
                failed = true;
                return;
            }
            canvas.RestrictRows(held.Y + first, held.Y + last);
            canvas.SetDrawMode(DrawMode::Replace);
            canvas.FillBox(0, held.Y + first, canvas.CanvasWidth(), last - first, Transparent);
            painter_->DrawWorkRows(canvas, held.Y + first, held.Y + last);
        }
        if (picture_ == nullptr) {
            // the grid alone is written as it is drawn, not blended over anything
            for (int row = first; row < last; ++row)
                std::memcpy(out.Row(y + row) + x, grid->Row(row), grid->Width() * sizeof(Color));
            return;
        }
        Canvas onto;
        if (!onto.BeginDrawing(&out)) {
            failed = true;
            return;
        }
        onto.RestrictRows(y + first, y + last);
        onto.BlendImage(*grid, x, y);
    };
    const int rows = grid->Height();
    const int threads = std::clamp(WorkerThreads(), 1, std::max(1, rows / 64));
    ShareOut(threads, [&](int t) { drawRows(rows * t / threads, rows * (t + 1) / threads); });
    if (failed) return Status::Failure("cannot lay the grid onto the view");
    return Status::Ok();
}

Status MapComposite::DrawMapGrid(RasterImage& out, const IntRect& window,
                                 std::unique_ptr<RasterImage>& grid) const {
    // the grid alone is written as it is drawn, not blended over anything
    if (picture_ == nullptr) return DrawMapTiles(*rasterizer_, width_, height_, window, out);
    if (!Fit(grid, window.Width, window.Height, PixelFormat::Rgba8888))
        return Status::Failure("not enough memory for the view");
    if (Status drawn = DrawMapTiles(*rasterizer_, width_, height_, window, *grid); !drawn)
        return drawn;
    if (!LayGridOnto(out, *grid, 0, 0)) return Status::Failure("cannot lay the grid onto the view");
    return Status::Ok();
}

} // namespace cellweave
