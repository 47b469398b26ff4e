// SPDX-License-Identifier: MIT
#include "render/HexGeometry.h"

#include "common/Numbers.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace cellweave {

HexGeometry ComputeHexGeometry(const GridSettings& settings, std::int32_t rows, std::int32_t cols) {
    HexGeometry g;
    const std::int64_t a = settings.HexSide;
    // Single-precision angle, sine and cosine, and each product rounded to single precision:
    // RoundHalfAway takes its argument to float first.
    const float angle = 0.5235988f;
    const float sine = std::sin(angle);
    const float cosine = std::cos(angle);
    g.ShortLeg = RoundHalfAway(static_cast<float>(static_cast<float>(a) * sine));
    g.LongLeg = RoundHalfAway(static_cast<float>(static_cast<float>(a) * cosine));
    const std::int64_t s = g.ShortLeg, c = g.LongLeg;
    const bool vertical = settings.Orientation == Orientation::Vertical;
    g.ColumnStep = vertical ? a + s : 2 * c;
    g.RowStep = vertical ? 2 * c : a + s;
    g.Margin = a + 2 * s;
    g.GridWidth = g.ColumnStep * cols + (vertical ? s : c) + 1;
    g.GridHeight = g.RowStep * rows + (vertical ? c : s) + 1;
    g.MarkerGrow = a / 44 - 1;
    g.StubFraction = static_cast<float>(settings.StubSize / 100.0);
    g.SideStub = RoundHalfAway(static_cast<double>(a) * g.StubFraction);
    g.LegStub = RoundHalfAway(static_cast<double>(c) * g.StubFraction);
    return g;
}

HexOrigin ComputeHexOrigin(const GridSettings& settings, const HexGeometry& g, std::int32_t i,
                           std::int32_t j) {
    const std::int64_t c = g.LongLeg, M = g.Margin;
    // Every other column (Vertical) or row (Horizontal) moves by c; IndentFirst picks which.
    auto offset = [&](std::int32_t index) -> std::int64_t {
        return (index % 2 == 0) == settings.IndentFirst ? c : 0;
    };
    if (settings.Orientation == Orientation::Vertical)
        return {i * g.ColumnStep + g.ShortLeg + M, j * g.RowStep + offset(i) + M};
    return {i * g.ColumnStep + offset(j) + M, j * g.RowStep + M};
}

std::array<PixelBox, 3> SideGapBoxes(const GridSettings& settings, const HexGeometry& g,
                                     HexOrigin o) {
    const std::int64_t a = settings.HexSide, s = g.ShortLeg, c = g.LongLeg;
    const std::int64_t T = settings.LineThickness, X = o.X, Y = o.Y;
    const std::int64_t side = g.SideStub, leg = g.LegStub, halfUp = (T + 1) / 2;
    if (settings.Orientation == Orientation::Vertical) {
        return {{{X + side + T / 2, Y - T, a - 2 * side - T + 2, 2 * T},
                 {X + a, Y + leg + halfUp, s + 1, c - 2 * leg - T},
                 {X + a, Y + c + leg + halfUp, s + 1, c - 2 * leg - T}}};
    }
    return {{{X + leg + halfUp, Y, c - 2 * leg - T, s + 1},
             {X + c + leg + halfUp, Y, c - 2 * leg - T, s + 1},
             {X - T, RoundHalfEven(static_cast<double>(Y + s + side) + T / 2.0), 2 * T,
              a - 2 * side - T + 2}}};
}

std::array<PixelBox, 2> MarkerBoxes(const GridSettings& settings, const HexGeometry& g,
                                    HexOrigin o) {
    const std::int64_t a = settings.HexSide, s = g.ShortLeg, c = g.LongLeg, e = g.MarkerGrow;
    const bool dots = settings.MarkerStyle == MarkerStyle::Dots;
    if (settings.Orientation == Orientation::Vertical) {
        const std::int64_t cx = o.X + a / 2, cy = o.Y + c;
        if (dots) return {{{cx - e - 1, cy - e - 1, 2 * e + 3, 2 * e + 3}, {}}};
        return {{{cx, cy - e - 2, 1, 2 * e + 5}, {cx - e - 2, cy, 2 * e + 5, 1}}};
    }
    const std::int64_t cx = o.X + c;
    const double cy = static_cast<double>(o.Y + s) + a / 2.0;
    if (dots) {
        return {{{cx - e - 1, RoundHalfEven(cy - static_cast<double>(e) - 1), 2 * e + 3, 2 * e + 3},
                 {}}};
    }
    return {{{cx, RoundHalfEven(cy - static_cast<double>(e) - 2), 1, 2 * e + 5},
             {cx - e - 2, RoundHalfEven(cy), 2 * e + 5, 1}}};
}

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
