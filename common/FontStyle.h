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

} // namespace cellweave
