// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes to the picture reader, the door through which pictures from anywhere come
// in: PNG, JPEG, WebP and TIFF, told apart by their first bytes. Any crash, sanitizer report,
// leak or hang is a finding, and so is a result that breaks the reader's promises.

#include "output/PictureReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Small, so that one execution takes a fraction of a millisecond and a header claiming a huge
// size is refused rather than decoded: 4 million pixels, and 64 MiB for them and the decoder.
constexpr cellweave::PictureLimits Limits{64u << 20, 4u << 20};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace cellweave;
    const Result<DecodedPicture> picture = DecodePicture({data, size}, Limits);
    if (!picture) {
        // A refusal is one line with a reason.
        const std::string& reason = picture.Error();
        if (reason.empty() || reason.find('\n') != std::string::npos) std::abort();
        return 0;
    }
    const RasterImage& image = *picture->Image;
    if (image.Format() != PixelFormat::Rgba8888 || image.PixelCount() > Limits.Pixels) std::abort();
    // Every pixel is touched, so that a buffer shorter than the picture shows under ASan.
    volatile Color all = 0;
    for (std::size_t i = 0; i < image.PixelCount(); ++i) all = all | image.Pixels()[i];
    return 0;
}
