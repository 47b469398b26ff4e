// SPDX-License-Identifier: MIT
#include "output/BmpWriter.h"

#include "output/ImageFile.h"
#include "output/ImageStream.h"
#include "output/ImageStream_p.h"
#include "output/ProgressSteps_p.h"
#include "output/RowPacking_p.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <memory>
#include <new>
#include <utility>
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

namespace {

// Takes the bands bottom first and writes each one's rows from its bottom row up, converted a
// block at a time; a block may span bands.
class BmpStreamWriter final : public ImageStreamWriter {
  public:
    BmpStreamWriter(ByteSink& sink, int width, int height, PixelFormat format,
                    ProgressReporter* progress)
        : sink_(sink), width_(width), height_(height), format_(format),
          rowBytes_(static_cast<std::size_t>(width) * 4), steps_(progress, height) {}

    Status Start(const std::array<std::uint8_t, BmpHeaderBytes>& header) {
        const std::size_t rowsPerBlock =
            std::clamp<std::size_t>(BlockBytes / rowBytes_, 1, static_cast<std::size_t>(height_));
        try {
            block_.resize(rowBytes_ * rowsPerBlock);
        } catch (const std::bad_alloc&) {
            return Status::Failure("Not enough memory for a block of rows of the image");
        }
        if (Status written = sink_.Write(header.data(), header.size()); !written) return written;
        steps_.RowsDone(0);
        return Status::Ok();
    }

    RowOrder Order() const override { return RowOrder::BottomUp; }

    Status AddRows(const RasterImage& band) override {
        if (!stopped_) return stopped_;
        if (Status fits = CheckBand(band, width_, format_, height_ - rowsAdded_); !fits) {
            return fits;
        }
        const bool opaque = format_ == PixelFormat::Rgbx8888;
        for (int y = band.Height() - 1; y >= 0; --y) {
            PackRow(band.Row(y), width_, opaque, ChannelOrder::BlueFirst,
                    block_.data() + blockUsed_);
            blockUsed_ += rowBytes_;
            ++rowsAdded_;
            if (blockUsed_ == block_.size()) {
                if (Status written = WriteBlock(); !written) return written;
            }
        }
        return Status::Ok();
    }

    Status Finish() override {
        if (!stopped_) return stopped_;
        if (Status complete = CheckAllRowsGiven(rowsAdded_, height_); !complete) return complete;
        if (Status written = WriteBlock(); !written) return written;
        stopped_ = Status::Failure("the image has been finished already");
        return Status::Ok();
    }

  private:
    Status WriteBlock() {
        if (blockUsed_ == 0) return Status::Ok();
        if (Status written = sink_.Write(block_.data(), blockUsed_); !written) {
            stopped_ = written;
            return written;
        }
        blockUsed_ = 0;
        steps_.RowsDone(rowsAdded_);
        return Status::Ok();
    }

    ByteSink& sink_;
    const int width_;
    const int height_;
    const PixelFormat format_;
    const std::size_t rowBytes_;
    ProgressSteps steps_;
    std::vector<std::uint8_t> block_;
    std::size_t blockUsed_ = 0;
    int rowsAdded_ = 0;
    Status stopped_ = Status::Ok();
};

} // namespace

Result<std::unique_ptr<ImageStreamWriter>> CreateBmpStream(ByteSink& sink, std::int64_t width,
                                                           std::int64_t height, PixelFormat format,
                                                           ProgressReporter* progress) {
    using Made = Result<std::unique_ptr<ImageStreamWriter>>;
    // Refused before the first byte: a wrong size field would make a file no reader trusts.
    const auto header = BuildBmpHeader(width, height);
    if (!header) return Made::Failure(header.Error());
    if (format != PixelFormat::Rgbx8888 && format != PixelFormat::Rgba8888) {
        return Made::Failure("only 24- or 32-bit images can be saved");
    }
    try {
        auto writer = std::make_unique<BmpStreamWriter>(sink, static_cast<int>(width),
                                                        static_cast<int>(height), format, progress);
        if (Status started = writer->Start(*header); !started) {
            return Made::Failure(started.Error());
        }
        return Made(std::move(writer));
    } catch (const std::bad_alloc&) {
        return Made::Failure("Not enough memory to start the BMP encoder");
    }
}

Status EncodeBmp(const RasterImage& image, ByteSink& sink, ProgressReporter* progress) {
    auto stream = CreateBmpStream(sink, image.Width(), image.Height(), image.Format(), progress);
    if (!stream) return Status::Failure(stream.Error());
    if (Status added = (*stream)->AddRows(image); !added) return added;
    return (*stream)->Finish();
}

Status WriteBmpFile(const ImageFileTarget& file, const RasterImage& image,
                    ProgressReporter* progress) {
    return WriteImageFile(file, image, EncodeBmp, progress);
}

} // namespace cellweave
