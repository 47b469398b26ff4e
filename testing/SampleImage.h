// SPDX-License-Identifier: MIT
#pragma once

#include "canvas/RasterImage.h"
#include "common/Colour.h"

#include <gtest/gtest.h>

#include <memory>

namespace cellweave::test {

// 4 x 3, every pixel different and most with red, green and blue all different, so a swapped
// channel, a mirrored row order or a dropped alpha shows. Alpha runs from opaque to fully
// transparent with colour left in, which must be written as it is, not premultiplied.
inline const Colour SamplePixels[3][4] = {
    {MakeColour(255, 0, 0, 255), MakeColour(0, 255, 0, 200), MakeColour(0, 0, 255, 128),
     MakeColour(17, 34, 51, 0)},
    {MakeColour(1, 2, 3, 4), MakeColour(250, 128, 7, 255), MakeColour(90, 80, 70, 60),
     MakeColour(200, 100, 50, 1)},
    {MakeColour(12, 34, 56, 78), MakeColour(0, 0, 0, 255), MakeColour(255, 254, 253, 252),
     MakeColour(99, 1, 200, 0)},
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

} // namespace cellweave::test
