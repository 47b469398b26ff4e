#include "output/PngWriter.h"

#include "output/ImageFile_p.h"
#include "output/RowPacking_p.h"

#include <png.h>

#include <csetjmp>
#include <cstddef>
#include <new>
#include <string>
#include <vector>

namespace cellweave {
namespace {

// Everything the libpng callbacks and the row loop need. EncodePng owns the pieces with
// destructors, so nothing that needs destroying lives in EncodeRows' frame when libpng jumps out
// of it.
struct PngJob {
    ByteSink* sink;
    const RasterImage* image;
    ProgressSteps* progress;
    std::uint8_t* rowBuffer; // one row of RGBA bytes, or null when rows go out straight
    std::string* failure;    // the first reason, kept for the caller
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

// False when libpng gave up; the reason is then in job.failure.
bool EncodeRows(png_structp png, png_infop info, PngJob& job) {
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
    png_write_info(png, info);

    const bool opaque = image.Format() == PixelFormat::Rgbx8888;
    for (int y = 0; y < image.Height(); ++y) {
        const Colour* pixels = image.Row(y);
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

} // namespace

Status EncodePng(const RasterImage& image, ByteSink& sink, const WriteProgress& progress) {
    if (image.Width() <= 0 || image.Height() <= 0) {
        return Status::Failure("only non-empty 24- or 32-bit images can be saved");
    }

    std::vector<std::uint8_t> rowBuffer;
    if (!RowsGoOutStraight(image)) {
        try {
            rowBuffer.resize(static_cast<std::size_t>(image.Width()) * 4);
        } catch (const std::bad_alloc&) {
            return Status::Failure("Not enough memory for a row of the image");
        }
    }

    std::string failure;
    ProgressSteps steps(progress, image.Height());
    steps.RowsDone(0);
    PngJob job{&sink, &image, &steps, rowBuffer.empty() ? nullptr : rowBuffer.data(), &failure};

    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &job, OnPngError, OnPngWarning);
    png_infop info = png == nullptr ? nullptr : png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return Status::Failure("Not enough memory to start the PNG encoder");
    }
    const bool encoded = EncodeRows(png, info, job);
    png_destroy_write_struct(&png, &info);
    if (!encoded) return Status::Failure(failure.empty() ? "the PNG encoder failed" : failure);
    return Status::Ok();
}

Status WritePngFile(const std::string& path, const RasterImage& image,
                    const WriteProgress& progress) {
    return WriteImageFile(path, image, EncodePng, progress);
}

Status WritePngFile(AtomicFileWriter& file, const RasterImage& image,
                    const WriteProgress& progress) {
    return WriteImageFile(file, image, EncodePng, progress);
}

} // namespace cellweave
