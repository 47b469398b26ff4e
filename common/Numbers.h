// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cellweave {

// The integer at the start of a text: blanks and tabs skipped, an optional sign, then decimal
// digits, hexadecimal after "$" or binary after "%", up to the first other character. No digits
// gives 0; the value keeps its low 32 bits as a signed integer.
std::int32_t ParseNumber(std::string_view text);

// Digits with a leading "-" when negative; no padding, no "+".
std::string DecimalText(std::int64_t value);

// Integer division and remainder truncated toward zero (-1 mod 2 = -1). Unlike the built-in
// operators these are defined for INT32_MIN / -1, which wraps as the 32-bit hardware would.
constexpr std::int32_t Div(std::int32_t a, std::int32_t b) {
    return b == -1 ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(a)) : a / b;
}
constexpr std::int32_t Mod(std::int32_t a, std::int32_t b) {
    return b == -1 ? 0 : a % b;
}

// 32-bit signed sums, products and differences that wrap around instead of overflowing.
constexpr std::int32_t WrapAdd(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
constexpr std::int32_t WrapMul(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

// Nearest integer, an exact half to the even neighbour.
std::int64_t RoundHalfEvenSlow(double value);
inline std::int64_t RoundHalfEven(double value) {
    // Adding and taking away 1.5 x 2^52 leaves the value rounded by the FPU's own
    // round-half-even; exact for |value| < 2^51 (nothing here is compiled with fast-math, which
    // could fold it away). The smoothing code calls this for every channel it mixes.
    constexpr double Shift = 6755399441055744.0;
    if (value > -2251799813685248.0 && value < 2251799813685248.0) {
        return static_cast<std::int64_t>((value + Shift) - Shift);
    }
    return RoundHalfEvenSlow(value);
}

// Nearest integer, an exact half away from zero, after the argument is rounded to single precision.
std::int64_t RoundHalfAway(double value);

} // namespace cellweave
