// SPDX-License-Identifier: MIT
#include "output/RowPacking_p.h"

namespace cellweave {

void PackRow(const Color* pixels, int width, bool opaque, ChannelOrder order, std::uint8_t* out) {
    const bool redFirst = order == ChannelOrder::RedFirst;
    for (int x = 0; x < width; ++x, out += 4) {
        const Color c = pixels[x];
        const auto red = static_cast<std::uint8_t>(RedOf(c));
        const auto blue = static_cast<std::uint8_t>(BlueOf(c));
        out[0] = redFirst ? red : blue;
        out[1] = static_cast<std::uint8_t>(GreenOf(c));
        out[2] = redFirst ? blue : red;
        out[3] = static_cast<std::uint8_t>(opaque ? 255 : AlphaOf(c));
    }
}

} // namespace cellweave
