// SPDX-License-Identifier: MIT
#include "output/BmpWriter.h"

#include "output/ImageFile_p.h"
#include "output/RowPacking_p.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <new>
#include <vector>

namespace cellweave {
namespace {

// Rows are converted a block at a time so that the file is written in large pieces without a
// converted copy of the whole image.
constexpr std::size_t BlockBytes = 1 << 20;

void PutLittle16(std::uint8_t* out, std::uint32_t value) {
    out[0] = static_cast<std::uint8_t>(value);
    out[1] = static_cast<std::uint8_t>(value >> 8);
}

void PutLittle32(std::uint8_t* out, std::uint32_t value) {
    PutLittle16(out, value);
    PutLittle16(out + 2, value >> 16);
}

} // namespace

Result<std::array<std::uint8_t, BmpHeaderBytes>> BuildBmpHeader(std::int64_t width,
                                                                std::int64_t height) {
    using Header = std::array<std::uint8_t, BmpHeaderBytes>;
    constexpr std::int64_t MaxSide = std::numeric_limits<std::int32_t>::max();
    if (width <= 0 || height <= 0 || width > MaxSide || height > MaxSide) {
        return Result<Header>::Failure("a BMP needs a width and height from 1 to 2147483647");
    }
    // Both factors are below 2^31, so the product cannot overflow 64 bits.
    const std::uint64_t pixelBytes =
        static_cast<std::uint64_t>(width) * 4 * static_cast<std::uint64_t>(height);
    const std::uint64_t fileBytes = BmpHeaderBytes + pixelBytes;
    if (fileBytes > std::numeric_limits<std::uint32_t>::max()) {
        return Result<Header>::Failure("the image is too large for a BMP file (" +
                                       std::to_string(fileBytes) + " bytes; at most 4294967295)");
    }

    Header header{};
    header[0] = 'B';
    header[1] = 'M';
    PutLittle32(&header[2], static_cast<std::uint32_t>(fileBytes));
    PutLittle32(&header[10], BmpHeaderBytes);
    PutLittle32(&header[14], 40);
    PutLittle32(&header[18], static_cast<std::uint32_t>(width));
    PutLittle32(&header[22], static_cast<std::uint32_t>(height)); // positive: bottom-up rows
    PutLittle16(&header[26], 1);
    PutLittle16(&header[28], 32);
    PutLittle32(&header[30], 0); // BI_RGB
    PutLittle32(&header[34], static_cast<std::uint32_t>(pixelBytes));
    // Resolution, colours used and important colours stay 0.
    return header;
}

Status EncodeBmp(const RasterImage& image, ByteSink& sink, const WriteProgress& progress) {
    // Refused before the first byte: a wrong size field would make a file no reader trusts.
    const auto header = BuildBmpHeader(image.Width(), image.Height());
    if (!header) return Status::Failure(header.Error());

    const std::size_t rowBytes = static_cast<std::size_t>(image.Width()) * 4;
    const int rowsPerBlock = static_cast<int>(std::clamp<std::size_t>(
        BlockBytes / rowBytes, 1, static_cast<std::size_t>(image.Height())));
    std::vector<std::uint8_t> block;
    try {
        block.resize(rowBytes * static_cast<std::size_t>(rowsPerBlock));
    } catch (const std::bad_alloc&) {
        return Status::Failure("Not enough memory for a block of rows of the image");
    }

    if (Status written = sink.Write(header->data(), header->size()); !written) return written;
    ProgressSteps steps(progress, image.Height());
    steps.RowsDone(0);
    const bool opaque = image.Format() == PixelFormat::Rgbx8888;
    int rowsWritten = 0;
    for (int y = image.Height() - 1; y >= 0;) {
        int rows = 0;
        for (; rows < rowsPerBlock && y >= 0; ++rows, --y) {
            PackRow(image.Row(y), image.Width(), opaque, ChannelOrder::BlueFirst,
                    block.data() + rows * rowBytes);
        }
        if (Status written = sink.Write(block.data(), rows * rowBytes); !written) return written;
        rowsWritten += rows;
        steps.RowsDone(rowsWritten);
    }
    return Status::Ok();
}

Status WriteBmpFile(const std::string& path, const RasterImage& image,
                    const WriteProgress& progress) {
    return WriteImageFile(path, image, EncodeBmp, progress);
}

Status WriteBmpFile(AtomicFileWriter& file, const RasterImage& image,
                    const WriteProgress& progress) {
    return WriteImageFile(file, image, EncodeBmp, progress);
}

} // namespace cellweave
