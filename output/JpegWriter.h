// SPDX-License-Identifier: MIT
#pragma once

#include "canvas/RasterImage.h"
#include "common/ByteSink.h"
#include "common/Progress.h"
#include "common/Result.h"
#include "output/ImageFile.h"
#include "output/ImageStream.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace cellweave {

struct JpegOptions {
    int Quality = 92; // libjpeg's scale, 1 to 100
    // Written as the JFIF density in dots per inch, rounded; none leaves the density at 1:1.
    std::optional<double> PixelsPerInch;
};

// A baseline JPEG (libjpeg-turbo, 4:2:0) fed a band of rows at a time, top down, as the other
// stream writers are. JPEG keeps no alpha: an Rgba8888 image's pixels are composed over white
// first, as paper shows them. Refused before the first byte when a side is not from 1 to 65,500.
Result<std::unique_ptr<ImageStreamWriter>> CreateJpegStream(ByteSink& sink, std::int64_t width,
                                                            std::int64_t height, PixelFormat format,
                                                            ProgressReporter* progress = nullptr,
                                                            const JpegOptions& options = {});

// The whole image through that stream. Stops at the first failed write and returns the sink's
// reason.
[[nodiscard]] Status EncodeJpeg(const RasterImage& image, ByteSink& sink,
                                const JpegOptions& options = {},
                                ProgressReporter* progress = nullptr);

// The JPEG into a file that replaces the old one only once it is complete.
[[nodiscard]] Status WriteJpegFile(const ImageFileTarget& file, const RasterImage& image,
                                   const JpegOptions& options = {},
                                   ProgressReporter* progress = nullptr);

} // namespace cellweave
