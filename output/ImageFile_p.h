// SPDX-License-Identifier: MIT
#pragma once

#include "canvas/RasterImage.h"
#include "common/ByteSink.h"
#include "common/Result.h"
#include "files/AtomicFileWriter.h"
#include "output/WriteProgress.h"

#include <functional>
#include <string>

namespace cellweave {

// A function, or an encoder bound to its options (such as a PNG's metadata).
using ImageEncoder = std::function<Status(const RasterImage&, ByteSink&, const WriteProgress&)>;

// Encodes the image into a file that replaces the one at the path only once it is complete and
// on disk; on failure the old file is left as it was and no partial file remains. Reports 100
// once the file is in place.
Status WriteImageFile(const std::string& path, const RasterImage& image, const ImageEncoder& encode,
                      const WriteProgress& progress);

// The same into a file opened beforehand, which this commits, or discards on failure.
Status WriteImageFile(AtomicFileWriter& file, const RasterImage& image, const ImageEncoder& encode,
                      const WriteProgress& progress);

} // namespace cellweave
