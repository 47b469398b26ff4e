// SPDX-License-Identifier: MIT
#pragma once

#include "canvas/RasterImage.h"
#include "common/Result.h"

#include <cstdint>

namespace cellweave {

// Whether the band can be the next rows of an image of that width and format with rowsLeft rows
// still to come; the reason it cannot otherwise.
Status CheckBand(const RasterImage& band, std::int64_t width, PixelFormat format,
                 std::int64_t rowsLeft);

// Whether every row of the image has been given, once a writer is asked to finish.
Status CheckAllRowsGiven(std::int64_t given, std::int64_t height);

} // namespace cellweave
