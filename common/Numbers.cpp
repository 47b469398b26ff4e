// SPDX-License-Identifier: MIT
#include "common/Numbers.h"

#include <cmath>
#include <limits>

namespace cellweave {

std::int32_t ParseNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    unsigned base = 10;
    if (i < text.size() && (text[i] == '$' || text[i] == '%')) {
        base = text[i] == '$' ? 16 : 2;
        ++i;
    }
    // Unsigned arithmetic keeps exactly the low 32 bits however long the digit string is.
    std::uint32_t value = 0;
    for (; i < text.size(); ++i) {
        const char ch = text[i];
        unsigned digit;
        if (ch >= '0' && ch <= '9')
            digit = static_cast<unsigned>(ch - '0');
        else if (base == 16 && ch >= 'a' && ch <= 'f')
            digit = static_cast<unsigned>(ch - 'a' + 10);
        else if (base == 16 && ch >= 'A' && ch <= 'F')
            digit = static_cast<unsigned>(ch - 'A' + 10);
        else
            break;
        if (digit >= base) break;
        value = value * base + digit;
    }
    if (negative) value = 0u - value;
    return static_cast<std::int32_t>(value);
}

std::string DecimalText(std::int64_t value) {
    return std::to_string(value);
}

namespace {
// Values beyond this are integers already; clamping keeps the conversion to int64 defined.
constexpr double IntegralLimit = 9.0e18;

std::int64_t ToInt64(double v) {
    if (std::isnan(v)) return 0;
    if (v > IntegralLimit) return std::numeric_limits<std::int64_t>::max();
    if (v < -IntegralLimit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(v);
}
} // namespace

std::int64_t RoundHalfEvenSlow(double value) {
    if (!(std::fabs(value) < IntegralLimit)) return ToInt64(value);
    return ToInt64(std::nearbyint(value)); // the default rounding mode is to nearest, ties to even
}

std::int64_t RoundHalfAway(double value) {
    const double v = static_cast<float>(value);
    return ToInt64(v > 0 ? std::floor(v + 0.5) : std::ceil(v - 0.5));
}

} // namespace cellweave
