// SPDX-License-Identifier: MIT
#pragma once

#include "render/GridSettings.h"

#include <cstdint>
#include <string>

namespace cellweave {

// The letters the renderer draws with. a is the side length (HexSide); s and c are the short and
// long legs of the right triangle whose hypotenuse is one slanted side; (X, Y) is a hex's origin
// in the work image, which has a margin M on every side of the W x H grid.
//
// Vertical, flat sides up: (X, Y) is the left end of the top side.
//
//                X           X + a
//                |<--- a --->|
//        Y  ...  *-----------*
//               /             \           ^
//              /               \          | c
//   Y + c ... *                 *  ...    v
//              \               /
//               \             /
//   Y + 2c ...   *-----------*
//             |<>|           |<>|
//               s               s        columns a + s apart, every other one c lower
//
// Horizontal, points up: X is the left side, Y the top corner.
//
//                  (X + c, Y)
//                      *
//                   /     \              ^
//                /           \           | s
//   Y + s ...   *             *          v
//               |             |          ^
//               |             |          | a
//   Y + s + a   *             *          v
//                \           /
//                   \     /
//                      *  (X + c, Y + 2s + a)
//               |<-- c -->|<-- c -->|
//               X                 X + 2c    rows a + s apart, every other one c to the right
//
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

// "Image size = W x H pixels, approx. MB meg. @ 32 bpp".
std::string ImageSizeText(std::int64_t width, std::int64_t height);

// The offsets of the thickness passes in drawing order: 0, -1, +1, -2, +2, ...
constexpr std::int64_t PassOffset(std::int64_t pass) { // pass counts from 0
    return pass % 2 == 1 ? -(pass + 1) / 2 : pass / 2;
}

} // namespace cellweave
