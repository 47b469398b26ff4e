// SPDX-License-Identifier: MIT
#pragma once

#include "canvas/RasterImage.h"
#include "common/Result.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace cellweave {

// What a picture may cost before a byte of it is decoded. Every allocation the reader makes
// (the file's bytes, the pixels, the decoders' row, strip and coefficient buffers) is counted
// against MemoryBytes from the picture's stated size, before it is made.
struct PictureLimits {
    std::uint64_t MemoryBytes = 0;
    std::uint64_t Pixels = 0;
};

// A gigapixel: far above any map a screen or printer shows, far below what a 32-bit size field
// can claim.
inline constexpr std::uint64_t DefaultPicturePixelLimit = std::uint64_t{1} << 30;

// What this process can back now (UsableMemoryBytes) and DefaultPicturePixelLimit.
PictureLimits DefaultPictureLimits();

enum class PictureFormat { Png, Jpeg, WebP, Tiff };

const char* PictureFormatName(PictureFormat format);

// Pixels per inch across and down, as the file states them.
struct PictureResolution {
    double X = 0;
    double Y = 0;
};

struct DecodedPicture {
    std::unique_ptr<RasterImage> Image; // Rgba8888, straight alpha; 255 where the file is opaque
    PictureFormat Format = PictureFormat::Png;
    std::optional<PictureResolution> Resolution; // PNG pHYs, JPEG JFIF, TIFF XResolution
};

// Decodes a PNG, JPEG, WebP or TIFF picture, told apart by its first bytes, never by a name.
// A picture whose stated size is over the limits is refused from its header; one that is
// truncated, corrupt or holds more data than its size is refused with a one-line reason. Samples
// are taken as stored: no gamma or colour-profile correction, as the renderer's colours are.
Result<DecodedPicture> DecodePicture(std::span<const std::uint8_t> bytes,
                                     const PictureLimits& limits);

// The same for a file, which is only read; its bytes count against the memory limit too.
Result<DecodedPicture> ReadPictureFile(const std::string& path, const PictureLimits& limits);

} // namespace cellweave
