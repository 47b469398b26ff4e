// SPDX-License-Identifier: MIT
#pragma once

#include "canvas/RasterImage.h"

#include <cstdint>
#include <memory>

namespace cellweave::test {

// Every pixel differs from its neighbours, so a window or a band taken from the wrong place
// shows. Opaque, its alpha byte at 0.
inline std::unique_ptr<RasterImage> MakeMapPicture(int width, int height) {
    auto picture = CreateRasterImage(width, height, PixelFormat::Rgbx8888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture->Row(y)[x] =
                MakeColor(static_cast<std::uint8_t>(x * 7), static_cast<std::uint8_t>(y * 5),
                          static_cast<std::uint8_t>((x + y) * 3), 0);
    return picture;
}

// Differing pixels between the window of `whole` at (x, y) and `part`; an image without alpha
// counts as opaque.
inline int DifferingPixels(const RasterImage& whole, const RasterImage& part, int x = 0,
                           int y = 0) {
    int differing = 0;
    for (int row = 0; row < part.Height(); ++row)
        for (int column = 0; column < part.Width(); ++column)
            if ((whole.Row(y + row)[x + column] | (whole.HasAlpha() ? 0 : 0xFF000000u)) !=
                (part.Row(row)[column] | (part.HasAlpha() ? 0 : 0xFF000000u)))
                ++differing;
    return differing;
}

} // namespace cellweave::test
