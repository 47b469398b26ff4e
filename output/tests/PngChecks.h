// SPDX-License-Identifier: MIT
#pragma once

// What the PNG tests check a file with, independently of the encoder: libpng's reader, a chunk
// walk that recomputes every CRC, and zlib's inflate on the joined IDAT data.

#include "canvas/RasterImage.h"
#include "common/Color.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace cellweave::test {

struct DecodedPng {
    bool ok = false;
    std::string error;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colorType = 0;
    int interlace = 0;
    std::vector<unsigned char> bytes; // rows top to bottom as stored, no transformation
};

inline void OnReadError(png_structp png, png_const_charp message) {
    static_cast<DecodedPng*>(png_get_error_ptr(png))->error = message;
    png_longjmp(png, 1);
}

inline void OnReadWarning(png_structp, png_const_charp) {}

// Everything with a destructor lives in the caller, out of the long jump's way.
inline void ReadWithLibpng(png_structp png, png_infop info, std::FILE* file, DecodedPng* out) {
    if (setjmp(png_jmpbuf(png))) return;
    png_init_io(png, file);
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
    png_read_info(png, info);
    png_get_IHDR(png, info, &out->width, &out->height, &out->bitDepth, &out->colorType,
                 &out->interlace, nullptr, nullptr);
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    out->bytes.resize(rowBytes * out->height);
    for (png_uint_32 y = 0; y < out->height; ++y) {
        png_read_row(png, out->bytes.data() + y * rowBytes, nullptr);
    }
    png_read_end(png, nullptr);
    out->ok = true;
}

inline DecodedPng DecodeWithLibpng(std::FILE* file, const std::string& name) {
    DecodedPng decoded;
    if (file == nullptr) {
        decoded.error = "cannot open " + name;
        return decoded;
    }
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &decoded, OnReadError, OnReadWarning);
    png_infop info = png_create_info_struct(png);
    ReadWithLibpng(png, info, file, &decoded);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return decoded;
}

inline DecodedPng DecodeWithLibpng(const std::string& path) {
    return DecodeWithLibpng(std::fopen(path.c_str(), "rb"), path);
}

// The same for an encoding held in memory.
inline DecodedPng DecodeBytesWithLibpng(const std::string& png) {
    return DecodeWithLibpng(fmemopen(const_cast<char*>(png.data()), png.size(), "rb"),
                            "the encoding in memory");
}

inline std::uint32_t BigEndian32(const std::string& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3]));
}

struct PngChunk {
    std::string type;
    std::string data;
};

// Walks the chunk list by hand, checking lengths and CRCs, independently of libpng.
inline std::vector<PngChunk> ListChunks(const std::string& file) {
    static const std::string Signature("\x89PNG\r\n\x1a\n", 8);
    std::vector<PngChunk> chunks;
    EXPECT_EQ(file.substr(0, 8), Signature);
    std::size_t at = 8;
    while (at + 12 <= file.size()) {
        const std::uint32_t length = BigEndian32(file, at);
        if (at + 12 + length > file.size()) {
            ADD_FAILURE() << "chunk at " << at << " runs past the end of the file";
            break;
        }
        PngChunk chunk{file.substr(at + 4, 4), file.substr(at + 8, length)};
        const auto* typeAndData = reinterpret_cast<const Bytef*>(file.data() + at + 4);
        EXPECT_EQ(crc32(0, typeAndData, 4 + length), BigEndian32(file, at + 8 + length))
            << "CRC of " << chunk.type;
        chunks.push_back(std::move(chunk));
        at += 12 + length;
    }
    EXPECT_EQ(at, file.size()) << "bytes after the last chunk";
    return chunks;
}

inline std::string ChunkTypes(const std::vector<PngChunk>& chunks) {
    std::string types;
    for (const PngChunk& chunk : chunks) types += (types.empty() ? "" : " ") + chunk.type;
    return types;
}

// "IHDR IDAT IEND" with any number of IDATs shown as one.
inline std::string ChunkKinds(const std::vector<PngChunk>& chunks) {
    std::string kinds;
    for (const PngChunk& chunk : chunks) {
        if (chunk.type == "IDAT" && kinds.ends_with("IDAT")) continue;
        kinds += (kinds.empty() ? "" : " ") + chunk.type;
    }
    return kinds;
}

inline std::string Inflate(const std::string& compressed, bool* complete) {
    z_stream stream{};
    std::string out;
    *complete = false;
    if (inflateInit(&stream) != Z_OK) return out;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    std::vector<char> buffer(65536);
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
        stream.avail_out = static_cast<uInt>(buffer.size());
        result = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer.data(), buffer.size() - stream.avail_out);
    }
    *complete = result == Z_STREAM_END && stream.avail_in == 0;
    inflateEnd(&stream);
    return out;
}

// The bytes a row of the image should become in the PNG: R, G, B, A; alpha 255 when opaque.
inline std::string RgbaBytes(const Color* pixels, int width, bool opaque = false) {
    std::string bytes;
    for (int x = 0; x < width; ++x) {
        bytes += static_cast<char>(RedOf(pixels[x]));
        bytes += static_cast<char>(GreenOf(pixels[x]));
        bytes += static_cast<char>(BlueOf(pixels[x]));
        bytes += static_cast<char>(opaque ? 255 : AlphaOf(pixels[x]));
    }
    return bytes;
}

// Checks a whole encoding of the image: IHDR, IDATs and IEND with good CRCs; one zlib stream
// with a level-9 header that inflates completely, its Adler-32 included, into rows of filter
// byte 0 and the image's RGBA bytes; and libpng's reader giving back every pixel.
inline void ExpectPngOfImage(const std::string& png, const RasterImage& image) {
    const bool opaque = !image.HasAlpha();
    const std::vector<PngChunk> chunks = ListChunks(png);
    ASSERT_EQ(ChunkKinds(chunks), "IHDR IDAT IEND");
    std::string ihdr("\0\0\0\0\0\0\0\0\x08\x06\0\0\0", 13);
    for (int i = 0; i < 4; ++i) {
        ihdr[i] = static_cast<char>(static_cast<std::uint32_t>(image.Width()) >> (24 - 8 * i));
        ihdr[4 + i] = static_cast<char>(static_cast<std::uint32_t>(image.Height()) >> (24 - 8 * i));
    }
    EXPECT_EQ(chunks.front().data, ihdr);

    std::string zlibData;
    for (const PngChunk& chunk : chunks) {
        if (chunk.type == "IDAT") zlibData += chunk.data;
    }
    ASSERT_GE(zlibData.size(), 2u);
    const auto cmf = static_cast<unsigned char>(zlibData[0]);
    const auto flg = static_cast<unsigned char>(zlibData[1]);
    EXPECT_EQ(cmf & 0x0F, 8) << "compression method deflate";
    EXPECT_EQ((cmf * 256 + flg) % 31, 0) << "header check bits";
    // FLEVEL: 3 is what deflate writes for levels 7 to 9 (6 would give 2).
    EXPECT_EQ(flg >> 6, 3);

    bool complete = false;
    const std::string raw = Inflate(zlibData, &complete);
    EXPECT_TRUE(complete) << "the zlib stream ends, with a matching Adler-32, at the data's end";
    const std::size_t rowSize = 1 + std::size_t{4} * static_cast<std::size_t>(image.Width());
    ASSERT_EQ(raw.size(), rowSize * static_cast<std::size_t>(image.Height()));
    int badRows = 0;
    for (int y = 0; y < image.Height(); ++y) {
        const std::size_t at = rowSize * static_cast<std::size_t>(y);
        const bool good =
            raw[at] == 0 &&
            raw.compare(at + 1, rowSize - 1, RgbaBytes(image.Row(y), image.Width(), opaque)) == 0;
        if (!good && ++badRows <= 3) ADD_FAILURE() << "inflated row " << y << " differs";
    }
    EXPECT_EQ(badRows, 0);

    const DecodedPng decoded = DecodeBytesWithLibpng(png);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    ASSERT_EQ(decoded.bitDepth, 8);
    ASSERT_EQ(decoded.colorType, PNG_COLOR_TYPE_RGB_ALPHA);
    ASSERT_EQ(decoded.bytes.size(), (rowSize - 1) * static_cast<std::size_t>(image.Height()));
    std::int64_t badPixels = 0;
    for (int y = 0; y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x) {
            const unsigned char* p =
                &decoded.bytes[(static_cast<std::size_t>(y) * image.Width() + x) * 4];
            const Color expected = opaque ? image.Row(y)[x] | 0xFF000000u : image.Row(y)[x];
            if (MakeColor(p[0], p[1], p[2], p[3]) != expected && ++badPixels <= 3) {
                ADD_FAILURE() << "libpng reads pixel " << x << "," << y << " wrong";
            }
        }
    }
    EXPECT_EQ(badPixels, 0);
}

} // namespace cellweave::test
