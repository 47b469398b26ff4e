// SPDX-License-Identifier: MIT
#include "output/ImageStream_p.h"

#include <string>

namespace cellweave {

Status CheckBand(const RasterImage& band, std::int64_t width, PixelFormat format,
                 std::int64_t rowsLeft) {
    if (band.Width() != width) {
        return Status::Failure("a band of " + std::to_string(band.Width()) +
                               " pixels cannot be a part of an image " + std::to_string(width) +
                               " pixels wide");
    }
    if (band.Format() != format) {
        return Status::Failure("a band must have the pixel format of its image");
    }
    if (band.Height() < 1 || band.Height() > rowsLeft) {
        return Status::Failure("a band of " + std::to_string(band.Height()) +
                               " rows does not fit in the " + std::to_string(rowsLeft) +
                               " rows the image has left");
    }
    return Status::Ok();
}

Status CheckAllRowsGiven(std::int64_t given, std::int64_t height) {
    if (given == height) return Status::Ok();
    return Status::Failure("the image cannot be finished with " + std::to_string(given) +
                           " of its " + std::to_string(height) + " rows");
}

} // namespace cellweave
