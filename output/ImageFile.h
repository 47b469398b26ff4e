// SPDX-License-Identifier: MIT
#pragma once

#include "canvas/RasterImage.h"
#include "common/ByteSink.h"
#include "common/Progress.h"
#include "common/Result.h"
#include "files/AtomicFileWriter.h"

#include <functional>
#include <string>
#include <utility>

namespace cellweave {

// Where an image file goes: a path, opened when the image is written, or a file opened
// beforehand, so that a folder or name that cannot take it is known before the image is made.
// Either way the file is committed once complete, or discarded on failure.
class ImageFileTarget {
  public:
    ImageFileTarget(std::string path) : path_(std::move(path)) {}
    ImageFileTarget(const char* path) : path_(path) {}
    ImageFileTarget(AtomicFileWriter& opened) : opened_(&opened) {}

    const std::string& Path() const { return path_; }
    AtomicFileWriter* Opened() const { return opened_; }

  private:
    std::string path_;
    AtomicFileWriter* opened_ = nullptr;
};

// A function, or an encoder bound to its options (such as a PNG's metadata).
using ImageEncoder = std::function<Status(const RasterImage&, ByteSink&, ProgressReporter*)>;

// Encodes the image into a file that replaces the one at the path only once it is complete and
// on disk; on failure the old file is left as it was and no partial file remains. Reports 100
// once the file is in place.
Status WriteImageFile(const ImageFileTarget& target, const RasterImage& image,
                      const ImageEncoder& encode, ProgressReporter* progress);

} // namespace cellweave
