// SPDX-License-Identifier: MIT
#include "output/LibpngErrors_p.h"
#include "output/PictureDecoders_p.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

namespace cellweave {
namespace {

// The largest ancillary chunk kept: an ICC profile or a text block of a real picture fits many
// times over. A chunk that claims more is refused without its memory being asked for.
constexpr png_alloc_size_t LargestChunk = 8u << 20;
// Text, sPLT and unknown chunks kept; a picture made of a million tiny ones is refused.
constexpr png_uint_32 MostAncillaryChunks = 1000;
// The file is handed to libpng in pieces of this size, so that it stops soon after the end.
constexpr std::size_t Piece = 64u << 10;

// What the callbacks share. DecodePng owns everything with a destructor, so nothing that needs
// destroying lives in a frame that libpng jumps out of.
struct PngJob {
    PictureBudget* budget;
    std::string* failure;
    RasterImage* image = nullptr;
    std::unique_ptr<RasterImage> made;
    bool ended = false;
    // A zlib stream may end before the rows do, which the progressive reader lets pass: the
    // picture is whole only once the last row of the last pass has come.
    int lastPass = 0;
    bool complete = false;
};

// libpng's progressive reader is used rather than its sequential one: once the last row is in,
// it stops inflating ("Extra compressed data") where the sequential reader inflates whatever
// follows to its end, which a decompression bomb makes take seconds.
void OnWarning(png_structp png, png_const_charp message) {
    auto* job = static_cast<PngJob*>(png_get_progressive_ptr(png));
    if (std::strstr(message, "compressed data") != nullptr) {
        if (job->failure->empty()) *job->failure = std::string("IDAT: ") + message;
        png_longjmp(png, 1);
    }
}

// The budget's answer, kept in a frame of its own: OnInfo jumps out of libpng, and a Status alive
// in its frame would never be destroyed.
bool Admit(PngJob& job, png_uint_32 width, png_uint_32 height) {
    // libpng keeps the previous row, the current one and the transformed one, each up to
    // 8 bytes a pixel, and its inflate window; all of it is judged before libpng makes its rows.
    const std::uint64_t rowBuffers = 3 * (8 * std::uint64_t{width} + 64) + (64u << 10);
    const Status taken = job.budget->TakePicture(width, height, rowBuffers);
    if (!taken) *job.failure = taken.Error();
    return static_cast<bool>(taken);
}

void OnInfo(png_structp png, png_infop info) {
    auto* job = static_cast<PngJob*>(png_get_progressive_ptr(png));
    png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    if (!Admit(*job, width, height)) png_longjmp(png, 1);
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != std::size_t{width} * 4) {
        *job->failure = "its pixels do not come out as 8-bit RGBA";
        png_longjmp(png, 1);
    }
    job->made = CreateRasterImage(width, height, PixelFormat::Rgba8888);
    if (!job->made) {
        *job->failure = "its " + std::to_string(width) + " x " + std::to_string(height) +
                        " pixels are more than this process can hold";
        png_longjmp(png, 1);
    }
    job->image = job->made.get();
    if (png_get_interlace_type(png, info) == PNG_INTERLACE_ADAM7) {
        // Adam7's passes start at these columns and rows; an empty pass is skipped.
        const png_uint_32 firstColumn[7] = {0, 4, 0, 2, 0, 1, 0};
        const png_uint_32 firstRow[7] = {0, 0, 4, 0, 2, 0, 1};
        for (int pass = 0; pass < 7; ++pass)
            if (firstColumn[pass] < width && firstRow[pass] < height) job->lastPass = pass;
    }
}

void OnRow(png_structp png, png_bytep row, png_uint_32 y, int pass) {
    auto* job = static_cast<PngJob*>(png_get_progressive_ptr(png));
    if (y >= static_cast<png_uint_32>(job->image->Height())) return;
    if (pass == job->lastPass && y + 1 == static_cast<png_uint_32>(job->image->Height()))
        job->complete = true;
    if (row == nullptr) return;
    png_progressive_combine_row(
        png, reinterpret_cast<png_bytep>(job->image->Row(static_cast<int>(y))), row);
}

void OnEnd(png_structp png, png_infop) {
    static_cast<PngJob*>(png_get_progressive_ptr(png))->ended = true;
}

bool Feed(png_structp png, png_infop info, Bytes bytes, PngJob& job) {
    if (setjmp(png_jmpbuf(png))) return false;
    for (std::size_t at = 0; at < bytes.size() && !job.ended; at += Piece) {
        const std::size_t size = std::min(Piece, bytes.size() - at);
        png_process_data(png, info, const_cast<png_bytep>(bytes.data() + at), size);
    }
    return true;
}

} // namespace

Result<DecodedPicture> DecodePng(Bytes bytes, PictureBudget& budget) {
    using Picture = Result<DecodedPicture>;
    std::string failure;
    PngJob job{&budget, &failure, nullptr, nullptr, false};
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, OnLibpngError, OnWarning);
    png_infop info = png == nullptr ? nullptr : png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return Picture::Failure("not enough memory to start the PNG reader");
    }
    struct Reader {
        png_structp png;
        png_infop info;
        ~Reader() { png_destroy_read_struct(&png, &info, nullptr); }
    } reader{png, info};
    png_set_progressive_read_fn(png, &job, OnInfo, OnRow, OnEnd);
    // Sizes are judged against the budget, not libpng's default million rows.
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
    png_set_chunk_malloc_max(png, LargestChunk);
    png_set_chunk_cache_max(png, MostAncillaryChunks);
    // Too many IDATs and the like end the reading instead of being skipped with a warning.
    png_set_benign_errors(png, 0);
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    // A mutated chunk would almost never carry a right CRC and stop at it.
    png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
#endif

    const bool fed = Feed(png, info, bytes, job);
    if (!fed && job.image == nullptr && !failure.empty() && failure.rfind("its ", 0) == 0)
        return Picture::Failure(failure);
    if (!fed) return Picture::Failure("it is a broken PNG: " + OneLine(failure));
    if (!job.ended)
        return Picture::Failure("it is a broken PNG: the file ends before the picture does");
    if (!job.complete)
        return Picture::Failure("it is a broken PNG: its image data ends before its last row");

    DecodedPicture picture;
    picture.Format = PictureFormat::Png;
    picture.Image = std::move(job.made);
    png_uint_32 perMetreX = 0, perMetreY = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &perMetreX, &perMetreY, &unit) != 0 &&
        unit == PNG_RESOLUTION_METER && perMetreX > 0 && perMetreY > 0) {
        picture.Resolution = PictureResolution{perMetreX * 0.0254, perMetreY * 0.0254};
    }
    return picture;
}

} // namespace cellweave
