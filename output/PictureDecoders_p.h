// SPDX-License-Identifier: MIT
#pragma once

#include "output/PictureReader.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace cellweave {

// The memory and pixel budget of one picture, spent as the decoders plan their allocations.
class PictureBudget {
  public:
    explicit PictureBudget(const PictureLimits& limits)
        : bytesLeft_(limits.MemoryBytes), pixels_(limits.Pixels) {}

    // Takes the bytes from the budget, or says in a sentence why they cannot be had.
    [[nodiscard]] Status Take(std::uint64_t bytes, const char* what);

    // Checks a stated size against the pixel limit and takes the bytes of its pixels and of the
    // decoder's own buffers (decoderBytes) in one step.
    [[nodiscard]] Status TakePicture(std::uint64_t width, std::uint64_t height,
                                     std::uint64_t decoderBytes);

    // TakePicture, then the picture with its Rgba8888 image to decode into.
    [[nodiscard]] Result<DecodedPicture> MakePicture(PictureFormat format, std::uint64_t width,
                                                     std::uint64_t height,
                                                     std::uint64_t decoderBytes);

    std::uint64_t BytesLeft() const { return bytesLeft_; }

  private:
    std::uint64_t bytesLeft_;
    std::uint64_t pixels_;
};

// "1.5 GB", "12 MB", "640 bytes"
std::string ByteCountText(std::uint64_t bytes);

// Joins a library's message to one line, without a trailing full stop or newline.
std::string OneLine(std::string message);

using Bytes = std::span<const std::uint8_t>;

Result<DecodedPicture> DecodePng(Bytes bytes, PictureBudget& budget);
Result<DecodedPicture> DecodeJpeg(Bytes bytes, PictureBudget& budget);
Result<DecodedPicture> DecodeWebP(Bytes bytes, PictureBudget& budget);
Result<DecodedPicture> DecodeTiff(Bytes bytes, PictureBudget& budget);

// The resolution an EXIF block states in its first directory (XResolution, YResolution and
// ResolutionUnit), as a WebP's EXIF chunk carries it; nothing when it states none, or only an
// aspect ratio, or the block is broken.
std::optional<PictureResolution> ReadExifResolution(Bytes exif);

} // namespace cellweave
