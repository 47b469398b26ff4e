// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace cellweave {

// Style bits of the number font, as the settings file stores them and the font maker reads them.
enum FontStyleBits : std::int32_t {
    Underline = 4,
    StrikeOut = 8,
    // Asks for the best glyph quality. Every font here is already rendered at that quality,
    // 256-level grey-scale anti-aliasing of hinted outlines, so the bit changes nothing.
    HighQuality = 16,
    Bold = 256,
    Italic = 512,
};

// Slant of a synthesised italic: x grows by a fifth of the height above the baseline. The raster
// font and the vector labels must lean alike, or a poster's text would not match the image's.
inline constexpr double ItalicShear = 0.2;

} // namespace cellweave
