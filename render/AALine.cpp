// SPDX-License-Identifier: MIT
#include "render/AALine_p.h"

#include "common/Numbers.h"

#include <cmath>
#include <utility>

namespace cellweave {
namespace {

bool Inside(const Canvas& canvas, int x, int y) {
    return x >= 0 && y >= 0 && x < canvas.CanvasWidth() && y < canvas.CanvasHeight();
}

void TintPixel(Canvas& canvas, int x, int y, float weight, float red, float green, float blue) {
    if (!Inside(canvas, x, y)) return;
    const Color old = canvas.ReadPixel(x, y);
    const float rest = 1.0f - weight;
    // The products are formed in double from the single-precision weights, as the rounding
    // of each channel depends on it.
    auto mix = [&](float line, unsigned oldChannel) {
        return static_cast<unsigned>(RoundHalfEven(static_cast<double>(weight) * line +
                                                   static_cast<double>(rest) * oldChannel));
    };
    canvas.PlotPixel(
        x, y,
        MakeColor(mix(red, RedOf(old)), mix(green, GreenOf(old)), mix(blue, BlueOf(old)), 64));
}

} // namespace

void PlotAAPixel(Canvas& canvas, float x, float y, float red, float green, float blue) {
    const float fx0 = std::floor(x);
    const float fy0 = std::floor(y);
    // Far outside any image a float no longer converts to int safely; nothing there is drawn.
    if (!(std::fabs(fx0) < 1e9f && std::fabs(fy0) < 1e9f)) return;
    const int x0 = static_cast<int>(fx0);
    const int y0 = static_cast<int>(fy0);
    const float fx = x - fx0;
    const float fy = y - fy0;
    const float ix = 1.0f - fx;
    const float iy = 1.0f - fy;
    TintPixel(canvas, x0, y0, ix * iy, red, green, blue);
    TintPixel(canvas, x0 + 1, y0, fx * iy, red, green, blue);
    TintPixel(canvas, x0, y0 + 1, ix * fy, red, green, blue);
    TintPixel(canvas, x0 + 1, y0 + 1, fx * fy, red, green, blue);
}

void DrawAALine(Canvas& canvas, int x1, int y1, int x2, int y2, Color color) {
    if (!Inside(canvas, x1, y1) || !Inside(canvas, x2, y2)) return;
    canvas.PlotPixel(x1, y1, color);
    canvas.PlotPixel(x2, y2, color);
    const float r = static_cast<float>(RedOf(color));
    const float g = static_cast<float>(GreenOf(color));
    const float b = static_cast<float>(BlueOf(color));
    float dx = static_cast<float>(x2 - x1);
    const float dy = static_cast<float>(y2 - y1);
    if (dx == 0.0f) dx = 0.0000001f; // only for choosing the axis

    // The minor coordinate is accumulated step by step in single precision, never recomputed
    // from the step number: the rounding drift is part of the result.
    if (std::fabs(dy) < std::fabs(dx)) {
        if (x1 > x2) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        const float gradient = static_cast<float>(y2 - y1) / static_cast<float>(x2 - x1);
        float y = static_cast<float>(y1) + gradient;
        for (int x = x1 + 1; x <= x2 - 1; ++x) {
            PlotAAPixel(canvas, static_cast<float>(x), y, r, g, b);
            y = y + gradient;
        }
    } else {
        if (y1 > y2) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        if (y1 == y2) return; // both ends coincide: plotted above, nothing between
        const float gradient = static_cast<float>(x2 - x1) / static_cast<float>(y2 - y1);
        float x = static_cast<float>(x1) + gradient;
        for (int y = y1 + 1; y <= y2 - 1; ++y) {
            PlotAAPixel(canvas, x, static_cast<float>(y), r, g, b);
            x = x + gradient;
        }
    }
}

} // namespace cellweave
