// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cellweave {

// The enlargement factor for printing when the program starts.
inline constexpr float InitialPrintScale = 6.0f;

// The preset answer of the "Scaling" input box: the factor with exactly two decimals, "6.00".
std::string PrintScaleText(float scale);

// The answer read as a decimal number with "." as separator whatever the locale: its leading
// numeric part counts ("1.5x" is 1.5, "3,5" is 3); no number, an empty or cancelled answer read
// 0. Infinity and not-a-number read 0 as well, so the caller asks again instead of printing.
float ParseScalingFactor(std::string_view answer);

// Printed size of one side of the image: size x scale rounded half to even.
std::int64_t PrintedSize(std::int64_t pixels, float scale);

// What of one side of the image lands on the page: the first Pixels of it, drawn over Extent
// printer pixels, at the same block size as the whole side stretched over PrintedSize. A part
// larger than the page is cut off by the page anyway; drawing only that part keeps both the copy
// for the printer and the coordinates it gets small whatever the factor. Pixels 0: nothing.
struct PrintedSpan {
    int Pixels = 0;
    double Extent = 0;
};
PrintedSpan VisibleSpan(int pixels, float scale, int pagePixels);

} // namespace cellweave
