// SPDX-License-Identifier: MIT
#pragma once

#include "canvas/RasterImage.h"
#include "common/Color.h"

#include <cstdint>

namespace cellweave {

// The byte order of a pixel in a file: PNG stores red first, BMP blue first.
enum class ChannelOrder { RedFirst, BlueFirst };

// Writes width pixels as four bytes each in the given order; an opaque image (24-bit) is written
// with alpha 255, whatever its alpha byte holds.
void PackRow(const Color* pixels, int width, bool opaque, ChannelOrder order, std::uint8_t* out);

} // namespace cellweave
