// SPDX-License-Identifier: MIT
#include "output/PngWriter.h"
#include "output/ImageFile.h"
#include "output/ParallelDeflate_p.h"
#include "output/PngWriter_p.h"
#include "output/tests/PngChecks.h"
#include "testing/ProgressCalls.h"
#include "testing/SampleImage.h"
#include "testing/ScratchFiles.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace cellweave {
namespace {

using test::ChunkTypes;
using test::DecodedPng;
using test::DecodeWithLibpng;
using test::Inflate;
using test::ListChunks;
using test::MakeSampleImage;
using test::PngChunk;
using test::ReadBytes;
using test::RgbaBytes;
using test::SamplePixels;
using test::ScratchFolder;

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
    EXPECT_EQ(decoded.colorType, PNG_COLOR_TYPE_RGB_ALPHA);
    EXPECT_EQ(decoded.interlace, PNG_INTERLACE_NONE);
    ASSERT_EQ(decoded.bytes.size(), 4u * 3u * 4u);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            const unsigned char* p = &decoded.bytes[(y * 4 + x) * 4];
            EXPECT_EQ(MakeColor(p[0], p[1], p[2], p[3]), SamplePixels[y][x])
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
            const Color expected = SamplePixels[y][x] | 0xFF000000u;
            EXPECT_EQ(MakeColor(p[0], p[1], p[2], p[3]), expected) << "pixel " << x << "," << y;
        }
    }
}

TEST(PngWriter, WritesImagesWiderThanLibpngsDefaultLimit) {
    constexpr int Width = 1'000'001; // libpng refuses over 1,000,000 columns unless told otherwise
    auto image = CreateRasterImage(Width, 2, PixelFormat::Rgba8888);
    ASSERT_TRUE(image);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < Width; ++x) {
            image->Row(y)[x] = MakeColor(x, x >> 8, (x >> 16) ^ (y * 0x55), 255 - (x + y) % 7);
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
            mismatches += MakeColor(p[0], p[1], p[2], p[3]) != image->Row(y)[x];
        }
    }
    EXPECT_EQ(mismatches, 0);
}

template <int Threads>
Status EncodeOnThreads(const RasterImage& image, ByteSink& sink, ProgressReporter* progress) {
    return EncodePngOnThreads(image, sink, progress, Threads);
}

template <int Threads>
Status WriteOnThreads(const std::string& path, const RasterImage& image,
                      ProgressReporter* progress) {
    return WriteImageFile(path, image, EncodeOnThreads<Threads>, progress);
}

TEST(PngWriter, ReportsRisingProgressAndHundredOnlyWhenTheFileIsInPlace) {
    const struct {
        const char* what;
        Status (*write)(const std::string&, const RasterImage&, ProgressReporter*);
        int height;
        std::size_t fewestReports;
    } cases[] = {
        {"WritePngFile",
         [](const std::string& path, const RasterImage& image, ProgressReporter* progress) {
             return WritePngFile(path, image, progress);
         },
         250, 50},
        {"one stream", WriteOnThreads<1>, 250, 50},
        // The calling thread compresses a single piece itself and reports every percent.
        {"one piece on two threads", WriteOnThreads<2>, 250, 50},
        // Workers compress these; the writer reports as they go and after every piece.
        {"ten pieces on two threads", WriteOnThreads<2>, 10 * RowsPerDeflateChunk, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto image = CreateRasterImage(3, c.height, PixelFormat::Rgba8888);
        ASSERT_TRUE(image);
        ScratchFolder folder;
        const std::string path = folder.File("grid.png");
        const std::thread::id caller = std::this_thread::get_id();
        std::vector<int> reported;
        std::vector<bool> fileThere;
        bool elsewhere = false;
        test::ProgressCalls progress([&](int percent) {
            elsewhere = elsewhere || std::this_thread::get_id() != caller;
            reported.push_back(percent);
            fileThere.push_back(std::filesystem::exists(path));
        });
        const Status written = c.write(path, *image, &progress);
        ASSERT_TRUE(written) << written.Error();
        EXPECT_FALSE(elsewhere) << "progress reported on another thread";
        ASSERT_GE(reported.size(), c.fewestReports);
        EXPECT_EQ(reported.front(), 0);
        EXPECT_EQ(reported.back(), 100);
        for (std::size_t i = 1; i < reported.size(); ++i) EXPECT_GT(reported[i], reported[i - 1]);
        EXPECT_FALSE(fileThere.front());
        EXPECT_TRUE(fileThere.back());
        EXPECT_FALSE(fileThere[fileThere.size() - 2]);
    }
}

} // namespace
} // namespace cellweave
