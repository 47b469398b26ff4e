// SPDX-License-Identifier: MIT
#pragma once

#include <bit>
#include <cstdint>

namespace cellweave {

// One pixel value: red in bits 0-7, green 8-15, blue 16-23, alpha (opacity) 24-31. In memory an
// image of these is R, G, B, A bytes, which is what Qt and libpng take.
using Color = std::uint32_t;

// The writers and the Qt conversion hand image rows over as bytes without reordering them.
static_assert(std::endian::native == std::endian::little,
              "a Colour in memory must be R, G, B, A bytes; port the row hand-overs first");

// No colour: all four bytes zero.
inline constexpr Color Transparent = 0;

constexpr Color MakeColor(unsigned red, unsigned green, unsigned blue, unsigned alpha = 255) {
    return (red & 0xFFu) | (green & 0xFFu) << 8 | (blue & 0xFFu) << 16 | (alpha & 0xFFu) << 24;
}
constexpr unsigned RedOf(Color c) {
    return c & 0xFFu;
}
constexpr unsigned GreenOf(Color c) {
    return (c >> 8) & 0xFFu;
}
constexpr unsigned BlueOf(Color c) {
    return (c >> 16) & 0xFFu;
}
constexpr unsigned AlphaOf(Color c) {
    return c >> 24;
}

// A channel of a straight-alpha pixel composed over white, rounded to nearest: what paper shows
// of it (prints, JPEG, which keeps no alpha).
constexpr unsigned OverWhite(unsigned channel, unsigned alpha) {
    return (channel * alpha + 255 * (255 - alpha) + 127) / 255;
}

// The settings file and the defaults speak of colours as signed 32-bit integers
// (opaque black is -16777216).
constexpr std::int32_t ColorToSigned(Color c) {
    return static_cast<std::int32_t>(c);
}
constexpr Color ColorFromSigned(std::int32_t v) {
    return static_cast<Color>(v);
}

} // namespace cellweave
