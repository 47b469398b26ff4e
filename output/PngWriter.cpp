// SPDX-License-Identifier: MIT
#include "output/PngWriter.h"

#include "output/EncoderThreads_p.h"
#include "output/ImageFile_p.h"
#include "output/ParallelDeflate_p.h"
#include "output/PngWriter_p.h"
#include "output/RowPacking_p.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace cellweave {
namespace {

// Everything the libpng callbacks and the row loop need. EncodePngOnThreads owns the pieces with
// destructors, so nothing that needs destroying lives in a frame that libpng jumps out of.
struct PngJob {
    ByteSink* sink;
    const RasterImage* image;
    ProgressSteps* progress;
    std::uint8_t* rowBuffer; // one row of RGBA bytes, or null when rows go out straight
    std::string* failure;    // the first reason, kept for the caller
    const PngMetadata* metadata;
};

// An image with alpha already holds R, G, B, A bytes in PNG's order.
bool RowsGoOutStraight(const RasterImage& image) {
    return image.Format() == PixelFormat::Rgba8888;
}

void OnPngError(png_structp png, png_const_charp message) {
    auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
    if (job->failure->empty()) *job->failure = message;
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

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

    const RasterImage& image = *job.image;
    png_set_write_fn(png, &job, OnPngWrite, OnPngFlush);
    // libpng refuses more than a million rows or columns by default; the renderer can make more.
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.Width()),
                 static_cast<png_uint_32>(image.Height()), 8, PNG_COLOR_TYPE_RGB_ALPHA,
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

// The single stream: libpng compresses the rows one after the other and writes IDAT and IEND.
bool WriteRowsWithLibpng(png_structp png, PngJob& job) {
    if (setjmp(png_jmpbuf(png))) return false;

    const RasterImage& image = *job.image;
    const bool opaque = image.Format() == PixelFormat::Rgbx8888;
    for (int y = 0; y < image.Height(); ++y) {
        const Color* pixels = image.Row(y);
        if (job.rowBuffer != nullptr) {
            PackRow(pixels, image.Width(), opaque, ChannelOrder::RedFirst, job.rowBuffer);
            png_write_row(png, job.rowBuffer);
        } else {
            png_write_row(png, reinterpret_cast<png_const_bytep>(pixels));
        }
        job.progress->RowsDone(y + 1);
    }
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

// The stream compressed in pieces on several threads; the chunks around it are libpng's.
Status WriteRowsInPieces(png_structp png, PngJob& job, int threads) {
    IdatWriter idat(png, job);
    const Status deflated = DeflatePngRows(
        *job.image, threads, *job.progress,
        [&idat](const std::uint8_t* data, std::size_t size) { return idat.Add(data, size); });
    if (!deflated) return deflated;
    if (Status flushed = idat.Flush(); !flushed) return flushed;
    // png_write_end would refuse: libpng has not seen these IDATs go out.
    if (!WriteChunk(png, "IEND", nullptr, 0)) return idat.Failure();
    return Status::Ok();
}

// EncodePng has two overloads, which a std::function cannot choose between.
Status EncodePlainPng(const RasterImage& image, ByteSink& sink, const WriteProgress& progress) {
    return EncodePng(image, sink, progress);
}

} // namespace

Status EncodePngOnThreads(const RasterImage& image, ByteSink& sink, const WriteProgress& progress,
                          int threads, const PngMetadata& metadata) {
    if (image.Width() <= 0 || image.Height() <= 0) {
        return Status::Failure("only non-empty 24- or 32-bit images can be saved");
    }
    const bool oneStream = threads <= 1;

    std::vector<std::uint8_t> rowBuffer;
    if (oneStream && !RowsGoOutStraight(image)) {
        try {
            rowBuffer.resize(static_cast<std::size_t>(image.Width()) * 4);
        } catch (const std::bad_alloc&) {
            return Status::Failure("Not enough memory for a row of the image");
        }
    }

    std::string failure;
    ProgressSteps steps(progress, image.Height());
    steps.RowsDone(0);
    PngJob job{&sink,    &image,   &steps, rowBuffer.empty() ? nullptr : rowBuffer.data(),
               &failure, &metadata};

    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &job, OnPngError, OnPngWarning);
    png_infop info = png == nullptr ? nullptr : png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return Status::Failure("Not enough memory to start the PNG encoder");
    }
    Status encoded = Status::Ok();
    if (!StartPng(png, info, job)) {
        encoded = LibpngFailure(failure);
    } else if (oneStream) {
        if (!WriteRowsWithLibpng(png, job)) {
            encoded = LibpngFailure(failure);
        }
    } else {
        try {
            encoded = WriteRowsInPieces(png, job, threads);
        } catch (const std::bad_alloc&) {
            encoded = Status::Failure("Not enough memory to compress the image");
        }
    }
    png_destroy_write_struct(&png, &info);
    return encoded;
}

Status EncodePng(const RasterImage& image, ByteSink& sink, const WriteProgress& progress) {
    return EncodePngOnThreads(image, sink, progress, EncoderThreads());
}

Status EncodePng(const RasterImage& image, ByteSink& sink, const WriteProgress& progress,
                 const PngMetadata& metadata) {
    return EncodePngOnThreads(image, sink, progress, EncoderThreads(), metadata);
}

Status WritePngFile(const std::string& path, const RasterImage& image,
                    const WriteProgress& progress) {
    return WriteImageFile(path, image, EncodePlainPng, progress);
}

Status WritePngFile(AtomicFileWriter& file, const RasterImage& image,
                    const WriteProgress& progress) {
    return WriteImageFile(file, image, EncodePlainPng, progress);
}

Status WritePngFile(AtomicFileWriter& file, const RasterImage& image, const WriteProgress& progress,
                    const PngMetadata& metadata) {
    return WriteImageFile(
        file, image,
        [&metadata](const RasterImage& picture, ByteSink& sink, const WriteProgress& steps) {
            return EncodePng(picture, sink, steps, metadata);
        },
        progress);
}

} // namespace cellweave
