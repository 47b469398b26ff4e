// SPDX-License-Identifier: MIT
#pragma once

#include "canvas/IntRect.h"
#include "common/Assert.h"
#include "common/Color.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace cellweave {

// How the pixels of an image are to be read. Both hold one Colour per pixel, so every format
// shares one layout; an opaque image keeps its alpha byte at 0 rather than dropping it.
enum class PixelFormat {
    Rgbx8888, // opaque; the alpha byte is held at 0
    Rgba8888,
};

// An image in one flat buffer of Colour values, rows top to bottom with no padding.
class RasterImage {
  public:
    ~RasterImage();
    RasterImage(const RasterImage&) = delete;
    RasterImage& operator=(const RasterImage&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    PixelFormat Format() const { return format_; }
    bool HasAlpha() const { return format_ == PixelFormat::Rgba8888; }
    IntRect Bounds() const { return {0, 0, width_, height_}; }
    std::size_t PixelCount() const { return static_cast<std::size_t>(width_) * height_; }
    std::size_t ByteCount() const { return PixelCount() * sizeof(Color); }

    Color* Pixels() { return pixels_; }
    const Color* Pixels() const { return pixels_; }
    Color* Row(int y) {
        CELLWEAVE_ASSERT(y >= 0 && y < height_);
        return pixels_ + static_cast<std::size_t>(y) * width_;
    }
    const Color* Row(int y) const {
        CELLWEAVE_ASSERT(y >= 0 && y < height_);
        return pixels_ + static_cast<std::size_t>(y) * width_;
    }

    // Makes the image the width x height rectangle at (x, y) of itself, moving the rows up inside
    // the buffer, so a cut-out needs no second fresh buffer. The rectangle must lie inside.
    // Memory past the new size is handed back to the system where the buffer allows it.
    void CropInPlace(int x, int y, int width, int height);

  private:
    friend std::unique_ptr<RasterImage> CreateRasterImage(std::int64_t, std::int64_t, PixelFormat);
    RasterImage(Color* pixels, std::size_t capacityBytes, bool mapped, int width, int height,
                PixelFormat format);

    Color* pixels_;
    std::size_t capacityBytes_;
    bool mapped_;
    int width_;
    int height_;
    PixelFormat format_;
};

// A new image, fully zero (transparent, or black when opaque), or none when the size is not
// positive, the format unknown, or more pixel memory than the machine can really provide.
std::unique_ptr<RasterImage> CreateRasterImage(std::int64_t width, std::int64_t height,
                                               PixelFormat format);

// A new image of the source's format holding the width x height rectangle at (x, y) of the source;
// pixels of the rectangle outside the source are 0.
std::unique_ptr<RasterImage> CopyImageRegion(const RasterImage& source, int x, int y, int width,
                                             int height);

} // namespace cellweave
