// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <cstdint>

namespace cellweave {

// A rectangle of pixels: columns X to X + Width - 1, rows Y to Y + Height - 1. The coordinates
// are 64-bit so that the far edge of any int rectangle, and of the boxes the renderer works out
// from typed sizes, is computed without overflow.
struct IntRect {
    std::int64_t X = 0;
    std::int64_t Y = 0;
    std::int64_t Width = 0;
    std::int64_t Height = 0;

    // The box of a drawing call, whose negative sizes count back from (x, y): width -3 at x 10
    // covers columns 7 to 9.
    static constexpr IntRect FromSignedSize(std::int64_t x, std::int64_t y, std::int64_t width,
                                            std::int64_t height) {
        return {width < 0 ? x + width : x, height < 0 ? y + height : y, width < 0 ? -width : width,
                height < 0 ? -height : height};
    }

    // The smallest rectangle holding both corner pixels.
    static constexpr IntRect Spanning(std::int64_t x1, std::int64_t y1, std::int64_t x2,
                                      std::int64_t y2) {
        return {std::min(x1, x2), std::min(y1, y2), (x1 < x2 ? x2 - x1 : x1 - x2) + 1,
                (y1 < y2 ? y2 - y1 : y1 - y2) + 1};
    }

    constexpr std::int64_t Right() const { return X + Width; }   // one past the last column
    constexpr std::int64_t Bottom() const { return Y + Height; } // one past the last row
    constexpr bool IsEmpty() const { return Width <= 0 || Height <= 0; }
    constexpr bool Contains(std::int64_t x, std::int64_t y) const {
        return x >= X && x < Right() && y >= Y && y < Bottom();
    }

    // The one clipping rule of the program: the pixels both rectangles hold. An empty result
    // keeps its position, with its size cut to 0.
    constexpr IntRect Intersected(const IntRect& other) const {
        const std::int64_t left = std::max(X, other.X);
        const std::int64_t top = std::max(Y, other.Y);
        const std::int64_t right = std::min(Right(), other.Right());
        const std::int64_t bottom = std::min(Bottom(), other.Bottom());
        return {left, top, std::max<std::int64_t>(right - left, 0),
                std::max<std::int64_t>(bottom - top, 0)};
    }

    constexpr bool operator==(const IntRect&) const = default;
};

} // namespace cellweave
