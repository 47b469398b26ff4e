// SPDX-License-Identifier: MIT
#pragma once

#include "canvas/RasterImage.h"
#include "common/Color.h"

#include <gtest/gtest.h>

#include <memory>

namespace cellweave::test {

// 4 x 3, every pixel different and most with red, green and blue all different, so a swapped
// channel, a mirrored row order or a dropped alpha shows. Alpha runs from opaque to fully
// transparent with colour left in, which must be written as it is, not premultiplied.
inline const Color SamplePixels[3][4] = {
    {MakeColor(255, 0, 0, 255), MakeColor(0, 255, 0, 200), MakeColor(0, 0, 255, 128),
     MakeColor(17, 34, 51, 0)},
    {MakeColor(1, 2, 3, 4), MakeColor(250, 128, 7, 255), MakeColor(90, 80, 70, 60),
     MakeColor(200, 100, 50, 1)},
    {MakeColor(12, 34, 56, 78), MakeColor(0, 0, 0, 255), MakeColor(255, 254, 253, 252),
     MakeColor(99, 1, 200, 0)},
};

inline std::unique_ptr<RasterImage> MakeSampleImage(PixelFormat format = PixelFormat::Rgba8888) {
    auto image = CreateRasterImage(4, 3, format);
    if (!image) {
        ADD_FAILURE() << "cannot create the sample image";
        return image;
    }
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            // An opaque image holds its alpha byte at 0.
            image->Row(y)[x] = format == PixelFormat::Rgba8888 ? SamplePixels[y][x]
                                                               : SamplePixels[y][x] & 0xFFFFFFu;
        }
    }
    return image;
}

// Each row is the one above shifted by five pixels, over a period of 1009 pixels, so deflate
// finds matches in the rows before a piece (wrongly primed pieces decode wrong), and a swapped
// channel, a mirrored row or a dropped alpha shows.
inline std::unique_ptr<RasterImage> MakePatternImage(int width, int height,
                                                     PixelFormat format = PixelFormat::Rgba8888) {
    auto image = CreateRasterImage(width, height, format);
    if (!image) {
        ADD_FAILURE() << "cannot create a " << width << " x " << height << " image";
        return image;
    }
    for (int y = 0; y < height; ++y) {
        Color* row = image->Row(y);
        for (int x = 0; x < width; ++x) {
            const unsigned i = static_cast<unsigned>(x + 5 * (y / 3)) % 1009;
            row[x] = MakeColor(i * 7 % 256, (i * 13 % 256) ^ 0x5A, i * i % 251, 128 + i % 127);
        }
    }
    return image;
}

} // namespace cellweave::test
