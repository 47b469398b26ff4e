// SPDX-License-Identifier: MIT
#include "output/PngWriter.h"

#include "output/EncoderThreads_p.h"
#include "output/ImageFile.h"
#include "output/ImageStream.h"
#include "output/ImageStream_p.h"
#include "output/LibpngErrors_p.h"
#include "output/ParallelDeflate_p.h"
#include "output/PngWriter_p.h"
#include "output/ProgressSteps_p.h"
#include "output/RowPacking_p.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cellweave {
namespace {

// Everything the libpng callbacks and the row loop need. The stream writer owns the pieces with
// destructors, so nothing that needs destroying lives in a frame that libpng jumps out of.
struct PngJob {
    ByteSink* sink;
    int width;
    int height;
    const RasterImage* band; // the rows being written, and where they lie in the image
    int bandTop;
    ProgressSteps* progress;
    std::uint8_t* rowBuffer; // one row of RGBA bytes, or null when rows go out straight
    std::string* failure;    // the first reason, kept for the caller
    const PngMetadata* metadata;
};

// An image with alpha already holds R, G, B, A bytes in PNG's order.
bool RowsGoOutStraight(PixelFormat format) {
    return format == PixelFormat::Rgba8888;
}

void OnPngWrite(png_structp png, png_bytep data, std::size_t size) {
    auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
    bool failed = false;
    {
        // The Status must be gone before png_error jumps away.
        const Status written = job->sink->Write(data, size);
        if (!written) {
            *job->failure = written.Error();
            failed = true;
        }
    }
    if (failed) png_error(png, "write failed");
}

// Sinks buffer as they see fit (the file writer syncs on commit); libpng's flush points add
// nothing.
void OnPngFlush(png_structp) {}

// Signature and IHDR; false when libpng gave up, with the reason in job.failure. Each function
// that calls into libpng sets its own jump target and holds nothing with a destructor.
bool StartPng(png_structp png, png_infop info, PngJob& job) {
    if (setjmp(png_jmpbuf(png))) return false;

    png_set_write_fn(png, &job, OnPngWrite, OnPngFlush);
    // libpng refuses more than a million rows or columns by default; the renderer can make more.
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
    png_set_IHDR(png, info, static_cast<png_uint_32>(job.width),
                 static_cast<png_uint_32>(job.height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 9);
    // Both ways of writing the rows take the header from here, so the chunk is in either.
    if (const std::optional<double> ppi = job.metadata->PixelsPerInch) {
        const auto perMetre = static_cast<png_uint_32>(std::lround(*ppi / 0.0254));
        png_set_pHYs(png, info, perMetre, perMetre, PNG_RESOLUTION_METER);
    }
    png_write_info(png, info);
    return true;
}

// The single stream: libpng compresses the band's rows one after the other.
bool WriteRowsWithLibpng(png_structp png, PngJob& job) {
    if (setjmp(png_jmpbuf(png))) return false;

    const RasterImage& band = *job.band;
    const bool opaque = band.Format() == PixelFormat::Rgbx8888;
    for (int y = 0; y < band.Height(); ++y) {
        const Color* pixels = band.Row(y);
        if (job.rowBuffer != nullptr) {
            PackRow(pixels, band.Width(), opaque, ChannelOrder::RedFirst, job.rowBuffer);
            png_write_row(png, job.rowBuffer);
        } else {
            png_write_row(png, reinterpret_cast<png_const_bytep>(pixels));
        }
        job.progress->RowsDone(job.bandTop + y + 1);
    }
    return true;
}

// The IDATs libpng has left to write, and IEND.
bool EndPngWithLibpng(png_structp png) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_write_end(png, nullptr);
    return true;
}

// What libpng stopped with, or a plain text when it gave no reason.
Status LibpngFailure(const std::string& failure) {
    return Status::Failure(failure.empty() ? "the PNG encoder failed" : failure);
}

// One chunk through libpng, which adds length, type and CRC.
bool WriteChunk(png_structp png, const char* type, const std::uint8_t* data, std::size_t size) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_write_chunk(png, reinterpret_cast<png_const_bytep>(type), data, size);
    return true;
}

// Cuts the zlib stream into IDAT chunks of libpng's own size, as the single stream has them.
class IdatWriter {
  public:
    IdatWriter(png_structp png, PngJob& job)
        : png_(png), job_(job), buffer_(png_get_compression_buffer_size(png)) {}

    Status Add(const std::uint8_t* data, std::size_t size) {
        while (size > 0) {
            const std::size_t part = std::min(size, buffer_.size() - used_);
            std::memcpy(buffer_.data() + used_, data, part);
            used_ += part;
            data += part;
            size -= part;
            if (used_ == buffer_.size()) {
                if (Status written = Flush(); !written) return written;
            }
        }
        return Status::Ok();
    }

    Status Flush() {
        if (used_ == 0) return Status::Ok();
        if (!WriteChunk(png_, "IDAT", buffer_.data(), used_)) return Failure();
        used_ = 0;
        return Status::Ok();
    }

    Status Failure() const { return LibpngFailure(*job_.failure); }

  private:
    png_structp png_;
    PngJob& job_;
    std::vector<std::uint8_t> buffer_;
    std::size_t used_ = 0;
};

// The PNG fed band by band. One thread gives libpng's own single stream, row by row; more give
// the stream compressed in pieces (PngRowDeflater), cut into IDATs here. Either way libpng writes
// the signature, the header and every chunk.
class PngStreamWriter final : public ImageStreamWriter {
  public:
    PngStreamWriter(ByteSink& sink, int width, int height, PixelFormat format,
                    ProgressReporter* progress, int threads, const PngMetadata& metadata)
        : format_(format), threads_(threads), metadata_(metadata),
          steps_(progress, height), job_{&sink,   width,   height,    nullptr,   0,
                                         &steps_, nullptr, &failure_, &metadata_} {}

    ~PngStreamWriter() override {
        // The deflater's threads go before the writer they hand bytes to.
        deflater_.reset();
        png_destroy_write_struct(&png_, &info_);
    }
    PngStreamWriter(const PngStreamWriter&) = delete;
    PngStreamWriter& operator=(const PngStreamWriter&) = delete;

    Status Start() {
        if (threads_ <= 1 && !RowsGoOutStraight(format_)) {
            try {
                rowBuffer_.resize(static_cast<std::size_t>(job_.width) * 4);
            } catch (const std::bad_alloc&) {
                return Stopped(Status::Failure("Not enough memory for a row of the image"));
            }
            job_.rowBuffer = rowBuffer_.data();
        }
        steps_.RowsDone(0);
        png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure_, OnLibpngError,
                                       OnLibpngWarning);
        info_ = png_ == nullptr ? nullptr : png_create_info_struct(png_);
        if (info_ == nullptr) {
            return Stopped(Status::Failure("Not enough memory to start the PNG encoder"));
        }
        if (!StartPng(png_, info_, job_)) return Stopped(LibpngFailure(failure_));
        if (threads_ > 1) {
            try {
                idat_.emplace(png_, job_);
                deflater_.emplace(job_.width, job_.height, format_, threads_, steps_,
                                  [this](const std::uint8_t* data, std::size_t size) {
                                      return idat_->Add(data, size);
                                  });
            } catch (const std::bad_alloc&) {
                return Stopped(Status::Failure("Not enough memory to compress the image"));
            }
        }
        return Status::Ok();
    }

    RowOrder Order() const override { return RowOrder::TopDown; }

    Status AddRows(const RasterImage& band) override {
        if (!stopped_) return stopped_;
        if (Status fits = CheckBand(band, job_.width, format_, job_.height - rowsAdded_); !fits) {
            return fits;
        }
        if (deflater_) {
            if (Status added = deflater_->AddRows(band); !added) return Stopped(added);
        } else {
            job_.band = &band;
            job_.bandTop = rowsAdded_;
            const bool written = WriteRowsWithLibpng(png_, job_);
            job_.band = nullptr;
            if (!written) return Stopped(LibpngFailure(failure_));
        }
        rowsAdded_ += band.Height();
        return Status::Ok();
    }

    Status Finish() override {
        if (!stopped_) return stopped_;
        if (Status complete = CheckAllRowsGiven(rowsAdded_, job_.height); !complete) {
            return complete;
        }
        if (!deflater_) {
            if (!EndPngWithLibpng(png_)) return Stopped(LibpngFailure(failure_));
        } else {
            if (Status deflated = deflater_->Finish(); !deflated) return Stopped(deflated);
            if (Status flushed = idat_->Flush(); !flushed) return Stopped(flushed);
            // png_write_end would refuse: libpng has not seen these IDATs go out.
            if (!WriteChunk(png_, "IEND", nullptr, 0)) return Stopped(idat_->Failure());
        }
        return Stopped(Status::Failure("the image has been finished already"), Status::Ok());
    }

  private:
    // Keeps the reason for every later call and returns `result`, by default the reason itself.
    Status Stopped(Status reason) {
        stopped_ = reason;
        return reason;
    }
    Status Stopped(Status reason, Status result) {
        stopped_ = std::move(reason);
        return result;
    }

    const PixelFormat format_;
    const int threads_;
    const PngMetadata metadata_;
    ProgressSteps steps_;
    std::string failure_;
    PngJob job_;
    std::vector<std::uint8_t> rowBuffer_;
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    std::optional<IdatWriter> idat_;
    std::optional<PngRowDeflater> deflater_;
    int rowsAdded_ = 0;
    Status stopped_ = Status::Ok();
};

// EncodePng bound to the metadata, as WriteImageFile takes an encoder.
ImageEncoder PngEncoder(const PngMetadata& metadata) {
    return [&metadata](const RasterImage& image, ByteSink& sink, ProgressReporter* progress) {
        return EncodePng(image, sink, progress, metadata);
    };
}

} // namespace

Result<std::unique_ptr<ImageStreamWriter>>
CreatePngStreamOnThreads(ByteSink& sink, std::int64_t width, std::int64_t height,
                         PixelFormat format, ProgressReporter* progress, int threads,
                         const PngMetadata& metadata) {
    using Made = Result<std::unique_ptr<ImageStreamWriter>>;
    if (width <= 0 || height <= 0 ||
        (format != PixelFormat::Rgbx8888 && format != PixelFormat::Rgba8888)) {
        return Made::Failure("only non-empty 24- or 32-bit images can be saved");
    }
    constexpr std::int64_t MaxSide = 0x7fffffff;
    if (width > MaxSide || height > MaxSide) {
        return Made::Failure("a PNG holds at most 2147483647 pixels a side");
    }
    try {
        auto writer = std::make_unique<PngStreamWriter>(sink, static_cast<int>(width),
                                                        static_cast<int>(height), format, progress,
                                                        threads, metadata);
        if (Status started = writer->Start(); !started) return Made::Failure(started.Error());
        return Made(std::move(writer));
    } catch (const std::bad_alloc&) {
        return Made::Failure("Not enough memory to start the PNG encoder");
    }
}

Result<std::unique_ptr<ImageStreamWriter>> CreatePngStream(ByteSink& sink, std::int64_t width,
                                                           std::int64_t height, PixelFormat format,
                                                           ProgressReporter* progress,
                                                           const PngMetadata& metadata) {
    return CreatePngStreamOnThreads(sink, width, height, format, progress, EncoderThreads(),
                                    metadata);
}

int PngStreamThreads() {
    return EncoderThreads();
}

std::uint64_t PngStreamMemoryBytes(std::int64_t width, int threads) {
    // A filter byte and four bytes a pixel.
    const std::uint64_t rowBytes =
        1 + 4 * static_cast<std::uint64_t>(std::max<std::int64_t>(width, 0));
    if (threads <= 1) return rowBytes;
    // Up to two pieces a thread wait to be written, one is being filled and one is kept for
    // reuse; each holds its rows, and what they compress to is a small part of that for a grid.
    const auto pieces = static_cast<std::uint64_t>(2 * threads + 2);
    return pieces * RowsPerDeflateChunk * rowBytes;
}

Status EncodePngOnThreads(const RasterImage& image, ByteSink& sink, ProgressReporter* progress,
                          int threads, const PngMetadata& metadata) {
    auto stream = CreatePngStreamOnThreads(sink, image.Width(), image.Height(), image.Format(),
                                           progress, threads, metadata);
    if (!stream) return Status::Failure(stream.Error());
    if (Status added = (*stream)->AddRows(image); !added) return added;
    return (*stream)->Finish();
}

Status EncodePng(const RasterImage& image, ByteSink& sink, ProgressReporter* progress,
                 const PngMetadata& metadata) {
    return EncodePngOnThreads(image, sink, progress, EncoderThreads(), metadata);
}

Status WritePngFile(const ImageFileTarget& file, const RasterImage& image,
                    ProgressReporter* progress, const PngMetadata& metadata) {
    return WriteImageFile(file, image, PngEncoder(metadata), progress);
}

} // namespace cellweave
