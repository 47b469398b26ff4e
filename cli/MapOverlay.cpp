// SPDX-License-Identifier: MIT
#include "cli/MapOverlay.h"

#include "canvas/Canvas.h"
#include "output/PngReader.h"

#include <cstdint>
#include <functional>

namespace cellweave {
namespace {

// The least count from 1 up whose extent reaches `needed`; the extents grow with the count.
std::int32_t LeastCount(std::int64_t needed,
                        const std::function<std::int64_t(std::int32_t)>& extent) {
    std::int32_t low = 1, high = INT32_MAX;
    if (extent(low) >= needed) return low;
    while (high - low > 1) {
        const std::int32_t middle = low + (high - low) / 2;
        (extent(middle) >= needed ? high : low) = middle;
    }
    return high;
}

} // namespace

Result<std::unique_ptr<RasterImage>> ReadPicture(const std::string& path) {
    Result<std::unique_ptr<RasterImage>> picture = ReadPngFile(path);
    if (!picture) {
        return Result<std::unique_ptr<RasterImage>>::Failure("Cannot read the picture \"" + path +
                                                             "\": " + picture.Error());
    }
    return picture;
}

FitCounts FitGridToPicture(const HexLayout& layout, std::int64_t width, std::int64_t height,
                           std::int64_t offsetX, std::int64_t offsetY) {
    // The width depends on the columns only and the height on the rows only.
    FitCounts counts;
    counts.HexesPerRow = LeastCount(width - offsetX, [&](std::int32_t columns) {
        return HexLayout::Create(layout.Settings(), 1, columns)->ImageWidth();
    });
    counts.HexesPerColumn = LeastCount(height - offsetY, [&](std::int32_t rows) {
        return HexLayout::Create(layout.Settings(), rows, 1)->ImageHeight();
    });
    return counts;
}

std::string FitText(const FitCounts& counts) {
    return "fit: " + std::to_string(counts.HexesPerRow) + " hexes per row, " +
           std::to_string(counts.HexesPerColumn) + " per column";
}

bool LayGridOnto(RasterImage& picture, const RasterImage& grid, int x, int y) {
    Canvas canvas;
    if (!canvas.BeginDrawing(&picture)) return false;
    canvas.BlendImage(grid, x, y);
    return true;
}

} // namespace cellweave
