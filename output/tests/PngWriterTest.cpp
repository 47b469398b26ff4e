#include "output/PngWriter.h"
#include "testing/SampleImage.h"
#include "testing/ScratchFiles.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace cellweave {
namespace {

using test::MakeSampleImage;
using test::ReadBytes;
using test::SamplePixels;
using test::ScratchFolder;

struct DecodedPng {
    bool ok = false;
    std::string error;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colourType = 0;
    int interlace = 0;
    std::vector<unsigned char> bytes; // rows top to bottom as stored, no transformation
};

void OnReadError(png_structp png, png_const_charp message) {
    static_cast<DecodedPng*>(png_get_error_ptr(png))->error = message;
    png_longjmp(png, 1);
}

void OnReadWarning(png_structp, png_const_charp) {}

// Everything with a destructor lives in the caller, out of the long jump's way.
void ReadWithLibpng(png_structp png, png_infop info, std::FILE* file, DecodedPng* out) {
    if (setjmp(png_jmpbuf(png))) return;
    png_init_io(png, file);
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
    png_read_info(png, info);
    png_get_IHDR(png, info, &out->width, &out->height, &out->bitDepth, &out->colourType,
                 &out->interlace, nullptr, nullptr);
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    out->bytes.resize(rowBytes * out->height);
    for (png_uint_32 y = 0; y < out->height; ++y) {
        png_read_row(png, out->bytes.data() + y * rowBytes, nullptr);
    }
    png_read_end(png, nullptr);
    out->ok = true;
}

DecodedPng DecodeWithLibpng(const std::string& path) {
    DecodedPng decoded;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        decoded.error = "cannot open " + path;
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

std::uint32_t BigEndian32(const std::string& bytes, std::size_t at) {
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
std::vector<PngChunk> ListChunks(const std::string& file) {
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

std::string ChunkTypes(const std::vector<PngChunk>& chunks) {
    std::string types;
    for (const PngChunk& chunk : chunks) types += (types.empty() ? "" : " ") + chunk.type;
    return types;
}

std::string Inflate(const std::string& compressed, bool* complete) {
    z_stream stream{};
    std::string out;
    *complete = false;
    if (inflateInit(&stream) != Z_OK) return out;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    char buffer[65536];
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        result = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - stream.avail_out);
    }
    *complete = result == Z_STREAM_END && stream.avail_in == 0;
    inflateEnd(&stream);
    return out;
}

// The bytes a row of the image should become in the PNG: R, G, B, A.
std::string RgbaBytes(const Colour* pixels, int width) {
    std::string bytes;
    for (int x = 0; x < width; ++x) {
        bytes += static_cast<char>(RedOf(pixels[x]));
        bytes += static_cast<char>(GreenOf(pixels[x]));
        bytes += static_cast<char>(BlueOf(pixels[x]));
        bytes += static_cast<char>(AlphaOf(pixels[x]));
    }
    return bytes;
}

TEST(PngWriter, LibpngReadsBackEveryPixelWithItsAlpha) {
    ScratchFolder folder;
    const auto image = MakeSampleImage();
    const std::string path = folder.File("grid.png");
    const Status written = WritePngFile(path, *image);
    ASSERT_TRUE(written) << written.Error();

    const DecodedPng decoded = DecodeWithLibpng(path);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    EXPECT_EQ(decoded.width, 4u);
    EXPECT_EQ(decoded.height, 3u);
    EXPECT_EQ(decoded.bitDepth, 8);
    EXPECT_EQ(decoded.colourType, PNG_COLOR_TYPE_RGB_ALPHA);
    EXPECT_EQ(decoded.interlace, PNG_INTERLACE_NONE);
    ASSERT_EQ(decoded.bytes.size(), 4u * 3u * 4u);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            const unsigned char* p = &decoded.bytes[(y * 4 + x) * 4];
            EXPECT_EQ(MakeColour(p[0], p[1], p[2], p[3]), SamplePixels[y][x])
                << "pixel " << x << "," << y;
        }
    }
}

TEST(PngWriter, HoldsOnlyHeaderDataAndEndChunksWithUnfilteredRowsAtLevelNine) {
    ScratchFolder folder;
    const auto image = MakeSampleImage();
    const std::string path = folder.File("grid.png");
    ASSERT_TRUE(WritePngFile(path, *image));

    const std::vector<PngChunk> chunks = ListChunks(ReadBytes(path));
    ASSERT_EQ(ChunkTypes(chunks), "IHDR IDAT IEND");
    // Width 4, height 3, bit depth 8, colour type 6, compression, filter and interlace method 0.
    EXPECT_EQ(chunks[0].data, std::string("\0\0\0\4\0\0\0\3\x08\x06\0\0\0", 13));
    EXPECT_EQ(chunks[2].data, "");

    const std::string& zlibData = chunks[1].data;
    ASSERT_GE(zlibData.size(), 2u);
    // FLEVEL in the zlib header: 3 is what deflate writes for levels 7 to 9 (6 would give 2).
    EXPECT_EQ(static_cast<unsigned char>(zlibData[1]) >> 6, 3);

    bool complete = false;
    const std::string raw = Inflate(zlibData, &complete);
    EXPECT_TRUE(complete);
    ASSERT_EQ(raw.size(), 3u * (1 + 4 * 4));
    for (int y = 0; y < 3; ++y) {
        const std::string row = raw.substr(y * 17, 17);
        EXPECT_EQ(row[0], 0) << "filter byte of row " << y;
        EXPECT_EQ(row.substr(1), RgbaBytes(image->Row(y), 4)) << "row " << y;
    }
}

TEST(PngWriter, TwentyFourBitImageIsWrittenOpaque) {
    ScratchFolder folder;
    const auto image = MakeSampleImage(PixelFormat::Rgbx8888);
    const std::string path = folder.File("grid.png");
    ASSERT_TRUE(WritePngFile(path, *image));

    const DecodedPng decoded = DecodeWithLibpng(path);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    ASSERT_EQ(decoded.bytes.size(), 4u * 3u * 4u);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            const unsigned char* p = &decoded.bytes[(y * 4 + x) * 4];
            const Colour expected = SamplePixels[y][x] | 0xFF000000u;
            EXPECT_EQ(MakeColour(p[0], p[1], p[2], p[3]), expected) << "pixel " << x << "," << y;
        }
    }
}

TEST(PngWriter, WritesImagesWiderThanLibpngsDefaultLimit) {
    constexpr int Width = 1'000'001; // libpng refuses over 1,000,000 columns unless told otherwise
    auto image = CreateRasterImage(Width, 2, PixelFormat::Rgba8888);
    ASSERT_TRUE(image);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < Width; ++x) {
            image->Row(y)[x] = MakeColour(x, x >> 8, (x >> 16) ^ (y * 0x55), 255 - (x + y) % 7);
        }
    }
    ScratchFolder folder;
    const std::string path = folder.File("wide.png");
    const Status written = WritePngFile(path, *image);
    ASSERT_TRUE(written) << written.Error();

    const std::vector<PngChunk> chunks = ListChunks(ReadBytes(path));
    ASSERT_GE(chunks.size(), 3u);
    EXPECT_EQ(chunks.front().type, "IHDR");
    EXPECT_EQ(chunks.back().type, "IEND");
    for (std::size_t i = 1; i + 1 < chunks.size(); ++i) EXPECT_EQ(chunks[i].type, "IDAT");

    const DecodedPng decoded = DecodeWithLibpng(path);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    ASSERT_EQ(decoded.width, static_cast<png_uint_32>(Width));
    ASSERT_EQ(decoded.height, 2u);
    ASSERT_EQ(decoded.bytes.size(), std::size_t{Width} * 2 * 4);
    int mismatches = 0;
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < Width; ++x) {
            const unsigned char* p = &decoded.bytes[(static_cast<std::size_t>(y) * Width + x) * 4];
            mismatches += MakeColour(p[0], p[1], p[2], p[3]) != image->Row(y)[x];
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(PngWriter, ReportsRisingProgressAndHundredOnlyWhenTheFileIsInPlace) {
    auto image = CreateRasterImage(3, 250, PixelFormat::Rgba8888);
    ASSERT_TRUE(image);
    ScratchFolder folder;
    const std::string path = folder.File("grid.png");
    std::vector<int> reported;
    std::vector<bool> fileThere;
    const Status written = WritePngFile(path, *image, [&](int percent) {
        reported.push_back(percent);
        fileThere.push_back(std::filesystem::exists(path));
    });
    ASSERT_TRUE(written) << written.Error();
    ASSERT_GE(reported.size(), 50u);
    EXPECT_EQ(reported.front(), 0);
    EXPECT_EQ(reported.back(), 100);
    for (std::size_t i = 1; i < reported.size(); ++i) EXPECT_GT(reported[i], reported[i - 1]);
    EXPECT_FALSE(fileThere.front());
    EXPECT_TRUE(fileThere.back());
    EXPECT_FALSE(fileThere[fileThere.size() - 2]);
}

} // namespace
} // namespace cellweave
