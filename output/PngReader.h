// SPDX-License-Identifier: MIT
#pragma once

#include "canvas/RasterImage.h"
#include "common/Result.h"

#include <memory>
#include <string>

namespace cellweave {

// Reads a PNG file of any colour type, bit depth and interlace libpng reads into an image of its
// size: Rgba8888 when the file says anything about transparency (an alpha channel or a tRNS
// chunk), Rgbx8888 when it is opaque. Palettes, grey and low bit depths become RGB; 16-bit
// samples are scaled to 8 bits; the samples are taken as stored, without gamma correction, as the
// renderer's colours are. A size this process cannot hold is refused from the header, before any
// pixel memory is asked for. The file is only read.
Result<std::unique_ptr<RasterImage>> ReadPngFile(const std::string& path);

} // namespace cellweave
