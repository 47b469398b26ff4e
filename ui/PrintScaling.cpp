// SPDX-License-Identifier: MIT
#include "ui/PrintScaling.h"

#include "common/Numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace cellweave {

std::string PrintScaleText(float scale) {
    // to_chars ignores the locale, which a GUI application takes from the environment.
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, static_cast<double>(scale),
                                   std::chars_format::fixed, 2);
    return std::string(text, end.ptr);
}

float ParseScalingFactor(std::string_view answer) {
    // Parsed by hand: strtod would follow the user's locale and read "3,5" as 3.5.
    std::size_t i = 0;
    while (i < answer.size() && (answer[i] == ' ' || answer[i] == '\t')) ++i;
    bool negative = false;
    if (i < answer.size() && (answer[i] == '-' || answer[i] == '+')) negative = answer[i++] == '-';
    double value = 0;
    bool digits = false;
    for (; i < answer.size() && answer[i] >= '0' && answer[i] <= '9'; ++i, digits = true)
        value = value * 10 + (answer[i] - '0');
    if (i < answer.size() && answer[i] == '.') {
        double weight = 0.1;
        for (++i; i < answer.size() && answer[i] >= '0' && answer[i] <= '9'; ++i, digits = true) {
            value += (answer[i] - '0') * weight;
            weight /= 10;
        }
    }
    if (!digits) return 0;
    const float result = static_cast<float>(negative ? -value : value);
    return std::isfinite(result) ? result : 0;
}

std::int64_t PrintedSize(std::int64_t pixels, float scale) {
    return RoundHalfEven(static_cast<double>(pixels) * static_cast<double>(scale));
}

PrintedSpan VisibleSpan(int pixels, float scale, int pagePixels) {
    const std::int64_t printed = PrintedSize(pixels, scale);
    if (pixels <= 0 || printed <= 0 || pagePixels <= 0) return {};
    if (printed <= pagePixels) return {pixels, static_cast<double>(printed)};
    const double block = static_cast<double>(printed) / pixels;
    // The pixels that start on the page; the last of them may run past its edge.
    const auto onPage = static_cast<std::int64_t>(std::floor(pagePixels / block)) + 1;
    const int count = static_cast<int>(std::min<std::int64_t>(pixels, onPage));
    // One pixel wider than the page covers the page whatever its printed size.
    if (count == 1) return {1, static_cast<double>(pagePixels)};
    return {count, count * block};
}

} // namespace cellweave
