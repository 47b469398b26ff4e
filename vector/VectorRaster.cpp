// SPDX-License-Identifier: MIT
#include "vector/VectorRaster.h"

#include "vector/LabelFont_p.h"
#include "vector/VectorDocument_p.h"
#include "vector/VectorGrid_p.h"

#include <cairo.h>

#include <climits>
#include <utility>

namespace cellweave {

Result<std::unique_ptr<RasterImage>> RasterizeGrid(const HexLayout& layout,
                                                   std::shared_ptr<const FontHandle> numberFont,
                                                   std::int64_t width, std::int64_t height) {
    return RasterizeGridWindow(layout, std::move(numberFont), {0, 0, width, height});
}

Result<std::unique_ptr<RasterImage>>
RasterizeGridWindow(const HexLayout& layout, std::shared_ptr<const FontHandle> numberFont,
                    const IntRect& window) {
    const std::int64_t width = window.Width, height = window.Height;
    using Outcome = Result<std::unique_ptr<RasterImage>>;
    // cairo's image surfaces take int sizes, and their coordinates 24.8 fixed point.
    constexpr std::int64_t Largest = 32767;
    if (width < 1 || height < 1 || width > Largest || height > Largest)
        return Outcome::Failure("Image is too large!");
    Result<std::shared_ptr<LabelFont>> font =
        LabelFontFor(layout.Settings(), std::move(numberFont));
    if (!font) return Outcome::Failure(font.Error());
    std::unique_ptr<RasterImage> image = CreateRasterImage(width, height, PixelFormat::Rgba8888);
    if (!image) return Outcome::Failure("Image is too large!");
    cairo_surface_t* surface = cairo_image_surface_create(
        CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height));
    cairo_t* cr = cairo_create(surface);
    // A move by whole pixels leaves cairo's coverage of every pixel as it is.
    cairo_translate(cr, -static_cast<double>(window.X), -static_cast<double>(window.Y));
    DrawVectorGrid(cr, layout, **font);
    const cairo_status_t drawn = cairo_status(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    if (drawn != CAIRO_STATUS_SUCCESS || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return Outcome::Failure(std::string("The vector drawing failed: ") +
                                cairo_status_to_string(drawn));
    }
    // cairo keeps premultiplied 0xAARRGGBB words; the image keeps straight R, G, B, A bytes.
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < image->Height(); ++y) {
        const auto* from =
            reinterpret_cast<const std::uint32_t*>(data + std::ptrdiff_t{stride} * y);
        Color* to = image->Row(y);
        for (int x = 0; x < image->Width(); ++x) {
            const std::uint32_t p = from[x];
            const unsigned a = p >> 24;
            if (a == 0) {
                to[x] = Transparent;
                continue;
            }
            auto straight = [a](unsigned premultiplied) {
                return (premultiplied * 255 + a / 2) / a;
            };
            to[x] = MakeColor(straight((p >> 16) & 0xFF), straight((p >> 8) & 0xFF),
                              straight(p & 0xFF), a);
        }
    }
    cairo_surface_destroy(surface);
    return Outcome(std::move(image));
}

} // namespace cellweave
