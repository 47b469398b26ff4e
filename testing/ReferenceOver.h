// SPDX-License-Identifier: MIT
#pragma once

#include "common/Color.h"

namespace cellweave::test {

// "Over" compositing written straight from its definition, with nothing folded or shortened:
// what the canvas's Blend rule, with its shortcuts for opaque colours and pixels, must give.
inline Color ReferenceOver(Color pixel, Color drawn) {
    const unsigned as = AlphaOf(drawn), ad = AlphaOf(pixel);
    if (as == 0) return pixel;
    const unsigned weight = as * 255 + ad * (255 - as);
    auto channel = [&](unsigned cs, unsigned cd) {
        return ad == 0 ? cs : (cs * as * 255 + cd * ad * (255 - as)) / weight;
    };
    return MakeColor(channel(RedOf(drawn), RedOf(pixel)), channel(GreenOf(drawn), GreenOf(pixel)),
                     channel(BlueOf(drawn), BlueOf(pixel)), weight / 255);
}

} // namespace cellweave::test
