// SPDX-License-Identifier: MIT
#pragma once

#include "canvas/RasterImage.h"
#include "common/ByteSink.h"
#include "common/Result.h"
#include "files/AtomicFileWriter.h"
#include "output/ImageStream.h"
#include "output/WriteProgress.h"

#include <optional>
#include <string>

namespace cellweave {

// Encodes the image as an 8-bit RGBA PNG into the sink: chunks IHDR, the metadata's chunks,
// IDAT, IEND, no interlace, filter None on every row, zlib level 9. A 24-bit image is written
// opaque. Stops at the first failed write and returns the sink's reason.
Status EncodePng(const RasterImage& image, ByteSink& sink, const WriteProgress& progress = {},
                 const PngMetadata& metadata = {});

// The same PNG as a file. The file at the path is replaced only by a complete new one; on
// failure it is left as it was and no partial file remains.
Status WritePngFile(const std::string& path, const RasterImage& image,
                    const WriteProgress& progress = {}, const PngMetadata& metadata = {});

// The same into a file opened beforehand, so that a folder or name that cannot take it is known
// before the image is made. Commits the file, or discards it on failure.
Status WritePngFile(AtomicFileWriter& file, const RasterImage& image,
                    const WriteProgress& progress = {}, const PngMetadata& metadata = {});

} // namespace cellweave
