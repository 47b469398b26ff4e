// SPDX-License-Identifier: MIT
#pragma once

#include "canvas/FontHandle.h"
#include "canvas/IntRect.h"
#include "canvas/RasterImage.h"
#include "common/Result.h"
#include "render/GridBands.h"
#include "render/HexLayout.h"
#include "vector/VectorRaster.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace cellweave {

// The grid for a map: the integer layout where the placement is in whole pixels (its top-left
// corner then at the origin), the real-valued one otherwise. The settings' side is replaced by
// the placement's.
Result<HexLayout> MapLayout(const GridSettings& settings, const MapPlacement& placement);

// The grid of a layout on a map as the vector painter draws it on a width x height image, and
// the window of that image asked for (clipped to it), drawn in tiles of MapTileSize pixels from
// the image's top-left corner: the same pixels whatever the window.
inline constexpr std::int64_t MapTileSize = 512;
[[nodiscard]] Result<std::unique_ptr<RasterImage>>
RasterizeMapGrid(const HexLayout& layout, std::shared_ptr<const FontHandle> numberFont,
                 std::int64_t width, std::int64_t height, const IntRect& window);

// Pixel buffers a view keeps from one redraw to the next: fresh pixel memory costs more than
// drawing into it (about 11 µs per 4 KiB page), so buffers of the same size are drawn over again.
struct MapScratch {
    std::unique_ptr<RasterImage> View;
    std::unique_ptr<RasterImage> Grid;
};

// Any window of what ExportGrid writes for a layout over a picture (or, without one, of the grid
// alone), drawn without drawing the rest: a view shows exactly the pixels that are saved. Made
// once per change of the grid or the picture; windows are composed afterwards in any order.
class MapComposite {
  public:
    // The picture is not owned and must outlive the composite; null for the grid alone. An
    // integer layout's top-left corner lies at (offsetX, offsetY) of the picture, as
    // ExportRequest's offset puts it; a layout on a map carries its own origin.
    static Result<MapComposite> Create(const HexLayout& layout,
                                       std::shared_ptr<const FontHandle> numberFont,
                                       const RasterImage* picture, std::int64_t offsetX = 0,
                                       std::int64_t offsetY = 0);
    // The grid alone where it would lie on a width x height picture, transparent elsewhere: the
    // overlay laid on the map in another program.
    static Result<MapComposite> CreateOverlay(const HexLayout& layout,
                                              std::shared_ptr<const FontHandle> numberFont,
                                              std::int64_t width, std::int64_t height,
                                              std::int64_t offsetX = 0, std::int64_t offsetY = 0);

    // The whole image the export writes.
    std::int64_t Width() const { return width_; }
    std::int64_t Height() const { return height_; }
    const HexLayout& Layout() const { return layout_; }

    // The pixels of the window (clipped to the image), in the picture's format over a picture,
    // Rgba8888 for the grid alone; fails for an empty window or when memory runs out.
    [[nodiscard]] Result<std::unique_ptr<RasterImage>> Compose(const IntRect& window) const;
    // The same into the scratch's buffers, reused where their size and format fit; the image
    // returned is scratch.View, valid until the scratch is used again.
    [[nodiscard]] Result<const RasterImage*> Compose(const IntRect& window,
                                                     MapScratch& scratch) const;

  private:
    MapComposite(HexLayout layout, std::shared_ptr<const FontHandle> numberFont,
                 const RasterImage* picture)
        : layout_(std::move(layout)), numberFont_(std::move(numberFont)), picture_(picture) {}
    Status DrawIntegerGrid(RasterImage& out, const IntRect& window,
                           std::unique_ptr<RasterImage>& grid) const;
    Status DrawMapGrid(RasterImage& out, const IntRect& window,
                       std::unique_ptr<RasterImage>& grid) const;

    HexLayout layout_;
    std::shared_ptr<const FontHandle> numberFont_;
    const RasterImage* picture_ = nullptr;
    bool overlay_ = false;
    std::optional<GridBandPainter> painter_;
    std::optional<GridRasterizer> rasterizer_;
    std::int64_t width_ = 0, height_ = 0;
    std::int64_t offsetX_ = 0, offsetY_ = 0;
};

} // namespace cellweave
