// SPDX-License-Identifier: MIT
#include "output/PngReader.h"

#include "files/SystemError.h"
#include "output/LibpngErrors_p.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace cellweave {
namespace {

// What the libpng callbacks and the reading steps share. ReadPngFile owns everything with a
// destructor, so nothing that needs destroying lives in a frame that libpng jumps out of.
struct ReadJob {
    std::FILE* file;
    std::string* failure; // the first reason
    bool endOfFile = false;
};

void OnRead(png_structp png, png_bytep data, std::size_t size) {
    auto* job = static_cast<ReadJob*>(png_get_io_ptr(png));
    if (std::fread(data, 1, size, job->file) == size) return;
    if (std::ferror(job->file)) {
        *job->failure = SystemErrorText(errno);
    } else {
        *job->failure = "the file ends before the picture does";
    }
    png_error(png, "read failed");
}

struct Header {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    bool hasAlpha = false;
};

// The header, with libpng told to hand every row over as 8-bit R, G, B and an alpha or filler
// byte; false when libpng gave up, with the reason in job.failure.
bool ReadHeader(png_structp png, png_infop info, ReadJob& job, Header& header) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, &job, OnRead);
    // libpng refuses more than a million rows or columns by default; whether a picture fits is
    // decided against this process's memory instead.
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
    png_read_info(png, info);
    int bitDepth = 0, colorType = 0;
    png_get_IHDR(png, info, &header.width, &header.height, &bitDepth, &colorType, nullptr, nullptr,
                 nullptr);
    header.hasAlpha =
        (colorType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    // An opaque picture's alpha byte is held at 0, as in every Rgbx8888 image.
    if (!header.hasAlpha) png_set_filler(png, 0, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<std::size_t>(header.width) * 4) {
        *job.failure = "its pixels do not come out as 8-bit RGBA";
        return false;
    }
    return true;
}

bool ReadPixels(png_structp png, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    return true;
}

} // namespace

Result<std::unique_ptr<RasterImage>> ReadPngFile(const std::string& path) {
    using Picture = Result<std::unique_ptr<RasterImage>>;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return Picture::Failure(SystemErrorText(errno));
    struct Closer {
        std::FILE* file;
        ~Closer() { std::fclose(file); }
    } closer{file};

    png_byte signature[8] = {};
    const std::size_t got = std::fread(signature, 1, sizeof signature, file);
    if (std::ferror(file)) return Picture::Failure(SystemErrorText(errno));
    if (got < sizeof signature || png_sig_cmp(signature, 0, sizeof signature) != 0)
        return Picture::Failure("it is not a PNG file");

    std::string failure;
    ReadJob job{file, &failure};
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, OnLibpngError, OnLibpngWarning);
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
    png_set_sig_bytes(png, sizeof signature);

    Header header;
    if (!ReadHeader(png, info, job, header)) return Picture::Failure("it is broken: " + failure);
    std::unique_ptr<RasterImage> image =
        CreateRasterImage(header.width, header.height,
                          header.hasAlpha ? PixelFormat::Rgba8888 : PixelFormat::Rgbx8888);
    if (!image) {
        return Picture::Failure("its " + std::to_string(header.width) + " x " +
                                std::to_string(header.height) +
                                " pixels are more than this process can hold");
    }
    std::vector<png_bytep> rows;
    try {
        rows.resize(header.height);
    } catch (const std::bad_alloc&) {
        return Picture::Failure("not enough memory for the picture's rows");
    }
    for (png_uint_32 y = 0; y < header.height; ++y)
        rows[y] = reinterpret_cast<png_bytep>(image->Row(static_cast<int>(y)));
    if (!ReadPixels(png, rows.data())) return Picture::Failure("it is broken: " + failure);
    return Picture(std::move(image));
}

} // namespace cellweave
