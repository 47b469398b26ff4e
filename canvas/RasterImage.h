#pragma once

#include "common/Colour.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace cellweave {

// An image in one flat buffer of Colour values, rows top to bottom with no padding. A 24-bit
// image uses the same layout with the alpha byte held at 0.
class RasterImage {
  public:
    ~RasterImage();
    RasterImage(const RasterImage&) = delete;
    RasterImage& operator=(const RasterImage&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    int Depth() const { return depth_; }
    std::size_t PixelCount() const { return static_cast<std::size_t>(width_) * height_; }
    std::size_t ByteCount() const { return PixelCount() * sizeof(Colour); }

    Colour* Pixels() { return pixels_; }
    const Colour* Pixels() const { return pixels_; }
    Colour* Row(int y) { return pixels_ + static_cast<std::size_t>(y) * width_; }
    const Colour* Row(int y) const { return pixels_ + static_cast<std::size_t>(y) * width_; }

    // Makes the image the width x height rectangle at (x, y) of itself, moving the rows up inside
    // the buffer, so a cut-out needs no second fresh buffer. The rectangle must lie inside.
    // Memory past the new size is handed back to the system where the buffer allows it.
    void CropInPlace(int x, int y, int width, int height);

  private:
    friend std::unique_ptr<RasterImage> CreateRasterImage(std::int64_t, std::int64_t, int);
    RasterImage(Colour* pixels, std::size_t capacityBytes, bool mapped, int width, int height,
                int depth);

    Colour* pixels_;
    std::size_t capacityBytes_;
    bool mapped_;
    int width_;
    int height_;
    int depth_;
};

// A new image, fully zero (transparent for 32 bits, black for 24), or none when the size is not
// positive, not 24 or 32 bits deep, or more pixel memory than the machine can really provide.
std::unique_ptr<RasterImage> CreateRasterImage(std::int64_t width, std::int64_t height, int depth);

// A new image of the source's depth holding the width x height rectangle at (x, y) of the source;
// pixels of the rectangle outside the source are 0.
std::unique_ptr<RasterImage> CopyImageRegion(const RasterImage& source, int x, int y, int width,
                                             int height);

} // namespace cellweave
