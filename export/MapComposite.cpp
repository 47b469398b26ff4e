// SPDX-License-Identifier: MIT
#include "export/MapComposite.h"

#include "canvas/Canvas.h"
#include "export/PictureUnderlay.h"
#include "vector/VectorRaster.h"

#include <algorithm>
#include <cstring>

namespace cellweave {

Result<HexLayout> MapLayout(const GridSettings& settings, const MapPlacement& placement) {
    if (placement.IsWholePixels()) {
        GridSettings whole = settings;
        whole.HexSide = static_cast<std::int32_t>(placement.Side);
        return HexLayout::Create(whole);
    }
    return HexLayout::CreateOnMap(settings, placement);
}

// cairo's coverage of a pixel depends a little on the size of the surface it draws on, so every
// drawing of a map grid, whole or a window of it, goes through the same fixed tiles.
Result<std::unique_ptr<RasterImage>> RasterizeMapGrid(const HexLayout& layout,
                                                      std::shared_ptr<const FontHandle> numberFont,
                                                      std::int64_t width, std::int64_t height,
                                                      const IntRect& asked) {
    using Out = Result<std::unique_ptr<RasterImage>>;
    const IntRect window = asked.Intersected({0, 0, width, height});
    if (window.IsEmpty()) return Out::Failure("the window shows nothing of the map");
    std::unique_ptr<RasterImage> grid =
        CreateRasterImage(window.Width, window.Height, PixelFormat::Rgba8888);
    if (grid == nullptr) return Out::Failure("Image is too large!");
    const std::int64_t firstX = window.X / MapTileSize * MapTileSize;
    const std::int64_t firstY = window.Y / MapTileSize * MapTileSize;
    for (std::int64_t tileY = firstY; tileY < window.Bottom(); tileY += MapTileSize) {
        for (std::int64_t tileX = firstX; tileX < window.Right(); tileX += MapTileSize) {
            const IntRect tile =
                IntRect{tileX, tileY, MapTileSize, MapTileSize}.Intersected({0, 0, width, height});
            Result<std::unique_ptr<RasterImage>> drawn =
                RasterizeGridWindow(layout, numberFont, tile);
            if (!drawn) return Out::Failure(drawn.Error());
            const IntRect part = tile.Intersected(window);
            for (std::int64_t y = part.Y; y < part.Bottom(); ++y) {
                std::memcpy(grid->Row(static_cast<int>(y - window.Y)) + (part.X - window.X),
                            (*drawn)->Row(static_cast<int>(y - tile.Y)) + (part.X - tile.X),
                            static_cast<std::size_t>(part.Width) * sizeof(Color));
            }
        }
    }
    return Out(std::move(grid));
}

Result<MapComposite> MapComposite::Create(const HexLayout& layout,
                                          std::shared_ptr<const FontHandle> numberFont,
                                          const RasterImage* picture, std::int64_t offsetX,
                                          std::int64_t offsetY) {
    MapComposite composite(layout, std::move(numberFont), picture);
    composite.width_ = picture != nullptr ? picture->Width() : layout.ImageWidth();
    composite.height_ = picture != nullptr ? picture->Height() : layout.ImageHeight();
    if (!layout.Map()) {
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

namespace {

// The buffer kept when it has the size and format, a fresh one otherwise.
bool Fit(std::unique_ptr<RasterImage>& image, std::int64_t width, std::int64_t height,
         PixelFormat format) {
    if (image == nullptr || image->Width() != width || image->Height() != height ||
        image->Format() != format)
        image = CreateRasterImage(width, height, format);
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
    // Over a picture every pixel starts as the picture's; the grid alone covers the whole view.
    if (picture_ != nullptr) {
        for (int y = 0; y < out.Height(); ++y)
            std::memcpy(out.Row(y), picture_->Row(static_cast<int>(window.Y) + y) + window.X,
                        static_cast<std::size_t>(out.Width()) * sizeof(Color));
    }
    const Status drawn =
        painter_ ? DrawIntegerGrid(out, window, scratch.Grid) : DrawMapGrid(out, window);
    if (!drawn) return Out::Failure(drawn.Error());
    return Out(scratch.View.get());
}

// Only the grid's part under the window is drawn; the painter stores nothing outside it and
// gives each pixel what the whole rendering gives it.
Status MapComposite::DrawIntegerGrid(RasterImage& out, const IntRect& window,
                                     std::unique_ptr<RasterImage>& grid) const {
    const HexLayout& layout = painter_->Layout();
    const IntRect gridPart =
        IntRect{window.X - offsetX_, window.Y - offsetY_, window.Width, window.Height}.Intersected(
            {0, 0, layout.ImageWidth(), layout.ImageHeight()});
    if (gridPart.IsEmpty()) return Status::Ok();
    if (!Fit(grid, gridPart.Width, gridPart.Height, PixelFormat::Rgba8888))
        return Status::Failure("not enough memory for the view");
    {
        const std::int64_t margin = layout.Margin();
        Canvas canvas;
        if (!canvas.BeginDrawing(grid.get(), {static_cast<int>(margin + gridPart.X),
                                              static_cast<int>(margin + gridPart.Y),
                                              static_cast<int>(layout.WorkWidth()),
                                              static_cast<int>(layout.WorkHeight())}))
            return Status::Failure("another canvas is open on this thread");
        canvas.SetDrawMode(DrawMode::Replace);
        canvas.FillBox(0, 0, canvas.CanvasWidth(), canvas.CanvasHeight(), Transparent);
        painter_->DrawWorkRows(canvas, margin + gridPart.Y, margin + gridPart.Bottom());
    }
    const int x = static_cast<int>(gridPart.X + offsetX_ - window.X);
    const int y = static_cast<int>(gridPart.Y + offsetY_ - window.Y);
    if (picture_ == nullptr) {
        // the grid alone is written as it is drawn, not blended over anything
        for (int row = 0; row < grid->Height(); ++row)
            std::memcpy(out.Row(y + row) + x, grid->Row(row), grid->Width() * sizeof(Color));
        return Status::Ok();
    }
    if (!LayGridOnto(out, *grid, x, y)) return Status::Failure("cannot lay the grid onto the view");
    return Status::Ok();
}

Status MapComposite::DrawMapGrid(RasterImage& out, const IntRect& window) const {
    Result<std::unique_ptr<RasterImage>> grid =
        RasterizeMapGrid(layout_, numberFont_, width_, height_, window);
    if (!grid) return Status::Failure(grid.Error());
    if (picture_ == nullptr) {
        std::memcpy(out.Pixels(), (*grid)->Pixels(), out.ByteCount());
        return Status::Ok();
    }
    if (!LayGridOnto(out, **grid, 0, 0))
        return Status::Failure("cannot lay the grid onto the view");
    return Status::Ok();
}

} // namespace cellweave
