// SPDX-License-Identifier: MIT
#pragma once

#include "canvas/RasterImage.h"
#include "common/Result.h"
#include "output/WriteProgress.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace cellweave {

// Rows compressed as one piece. A grid of a few thousand rows gives every core many pieces, and
// each piece, primed with the 32 KiB before it, compresses as well as inside one long stream.
inline constexpr int RowsPerDeflateChunk = 256;

// Takes the next bytes of the zlib stream; a failure stops the compression with its reason.
using ZlibBytesOut = std::function<Status(const std::uint8_t* data, std::size_t size)>;

// The zlib stream of the image's PNG rows, each a filter byte 0 and then R, G, B, A per pixel (a
// 24-bit image opaque), at level 9: pieces of RowsPerDeflateChunk rows are raw-deflated on up to
// `threads` threads, each primed with the 32 KiB of rows before it and ended with a sync flush
// (the last one finished), joined behind a level-9 zlib header and followed by the Adler-32 of
// all rows. The bytes depend on the image alone, not on the number of threads or their timing.
// Bytes and progress reach the caller on the calling thread, in order; only a few pieces wait in
// memory at a time. Fails with the receiver's reason, or when memory runs out.
Status DeflatePngRows(const RasterImage& image, int threads, ProgressSteps& progress,
                      const ZlibBytesOut& out);

// What the piece starting at firstRow is primed with: the last 32 KiB of the PNG rows before it,
// fewer near the top.
std::vector<std::uint8_t> PrimingBytes(const RasterImage& image, int firstRow);

} // namespace cellweave
