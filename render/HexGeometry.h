#pragma once

#include "render/GridSettings.h"

#include <cstdint>
#include <string>

namespace cellweave {

// The quantities one rendering derives from the settings, in 64 bits so that any typed value
// gives defined results (and, when absurd, an image too large to make).
struct HexGeometry {
    std::int64_t ShortLeg = 0; // s
    std::int64_t LongLeg = 0;  // c
    std::int64_t ColumnStep = 0;
    std::int64_t RowStep = 0;
    std::int64_t Margin = 0;     // M
    std::int64_t GridWidth = 0;  // W
    std::int64_t GridHeight = 0; // H
    std::int64_t MarkerGrow = 0; // e
    float StubFraction = 0;
    std::int64_t SideStub = 0;
    std::int64_t LegStub = 0;
    std::int64_t WorkWidth() const { return GridWidth + 2 * Margin; }
    std::int64_t WorkHeight() const { return GridHeight + 2 * Margin; }
};

// For a HexSide of at least 1 and counts of at least 1.
HexGeometry ComputeHexGeometry(const GridSettings& settings, std::int32_t rows, std::int32_t cols);

// "Image size = W x H pixels, approx. MB meg. @ 32 bpp".
std::string ImageSizeText(std::int64_t width, std::int64_t height);

// The offsets of the thickness passes in drawing order: 0, -1, +1, -2, +2, ...
constexpr std::int64_t PassOffset(std::int64_t pass) { // pass counts from 0
    return pass % 2 == 1 ? -(pass + 1) / 2 : pass / 2;
}

} // namespace cellweave
