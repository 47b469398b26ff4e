// SPDX-License-Identifier: MIT
#include "render/HexGeometry.h"

#include "common/Numbers.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace cellweave {

std::string ImageSizeText(std::int64_t width, std::int64_t height) {
    // The single-precision value nearest to W x H x 4 / 2^20, with one decimal, halves up.
    // A long double holds W x H exactly while it fits in 64 bits, which covers every image a
    // machine can hold; dividing by a power of two is exact, so the float rounding is the only one.
    const long double pixels = static_cast<long double>(width) * static_cast<long double>(height);
    const float mb = static_cast<float>(pixels * 4.0L / 1048576.0L);
    char number[64];
    if (mb >= 8388608.0f) {
        // A whole number; to_chars, unlike printf, ignores the locale's decimal separator.
        *std::to_chars(number, number + sizeof number - 1, static_cast<double>(mb),
                       std::chars_format::fixed, 1)
             .ptr = '\0';
    } else {
        // Exact in double: a 24-bit mantissa times 10 and a half need no rounding.
        const long long tenths =
            static_cast<long long>(std::floor(static_cast<double>(mb) * 10.0 + 0.5));
        std::snprintf(number, sizeof number, "%lld.%lld", tenths / 10, tenths % 10);
    }
    return "Image size = " + DecimalText(width) + " x " + DecimalText(height) +
           " pixels, approx. " + number + " meg. @ 32 bpp";
}

} // namespace cellweave
