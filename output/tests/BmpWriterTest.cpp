// SPDX-License-Identifier: MIT
#include "output/BmpWriter.h"
#include "testing/SampleImage.h"
#include "testing/ScratchFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace cellweave {
namespace {

using test::MakeSampleImage;
using test::ReadBytes;
using test::SamplePixels;
using test::ScratchFolder;

std::uint32_t Little32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

std::uint16_t Little16(const std::string& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      static_cast<unsigned char>(bytes[at + 1]) << 8);
}

TEST(BmpWriter, OnePixelFileIsFiftyEightBytes) {
    auto image = CreateRasterImage(1, 1, PixelFormat::Rgba8888);
    ASSERT_TRUE(image);
    image->Row(0)[0] = MakeColor(0x11, 0x22, 0x33, 0x44);
    ScratchFolder folder;
    const std::string path = folder.File("dot.bmp");
    const Status written = WriteBmpFile(path, *image);
    ASSERT_TRUE(written) << written.Error();

    const std::string expected("BM"
                               "\x3a\0\0\0"        // file size 58
                               "\0\0\0\0"          // reserved
                               "\x36\0\0\0"        // pixel data at 54
                               "\x28\0\0\0"        // header size 40
                               "\1\0\0\0"          // width 1
                               "\1\0\0\0"          // height 1, positive: bottom-up
                               "\1\0"              // planes
                               "\x20\0"            // 32 bits per pixel
                               "\0\0\0\0"          // no compression
                               "\4\0\0\0"          // image size
                               "\0\0\0\0"          // horizontal resolution
                               "\0\0\0\0"          // vertical resolution
                               "\0\0\0\0"          // colours used
                               "\0\0\0\0"          // important colours
                               "\x33\x22\x11\x44", // blue, green, red, alpha
                               58);
    EXPECT_EQ(ReadBytes(path), expected);
}

TEST(BmpWriter, PlainReaderGetsBackEveryPixelWithItsAlpha) {
    ScratchFolder folder;
    const auto image = MakeSampleImage();
    const std::string path = folder.File("grid.bmp");
    ASSERT_TRUE(WriteBmpFile(path, *image));

    const std::string file = ReadBytes(path);
    ASSERT_EQ(file.size(), 54u + 4 * 3 * 4);
    EXPECT_EQ(file.substr(0, 2), "BM");
    EXPECT_EQ(Little32(file, 2), file.size());
    EXPECT_EQ(Little32(file, 6), 0u);
    EXPECT_EQ(Little32(file, 10), 54u);
    EXPECT_EQ(Little32(file, 14), 40u);
    EXPECT_EQ(static_cast<std::int32_t>(Little32(file, 18)), 4);
    EXPECT_EQ(static_cast<std::int32_t>(Little32(file, 22)), 3);
    EXPECT_EQ(Little16(file, 26), 1);
    EXPECT_EQ(Little16(file, 28), 32);
    EXPECT_EQ(Little32(file, 30), 0u);
    EXPECT_EQ(Little32(file, 34), 4u * 3 * 4);
    for (std::size_t at = 38; at < 54; at += 4) EXPECT_EQ(Little32(file, at), 0u) << "at " << at;

    for (int stored = 0; stored < 3; ++stored) {
        const int y = 2 - stored; // the first stored row is the bottom row
        for (int x = 0; x < 4; ++x) {
            const std::size_t at = 54 + (stored * 4 + x) * 4;
            const auto byte = [&](int i) { return static_cast<unsigned char>(file[at + i]); };
            EXPECT_EQ(MakeColor(byte(2), byte(1), byte(0), byte(3)), SamplePixels[y][x])
                << "pixel " << x << "," << y;
        }
    }
}

TEST(BmpWriter, TwentyFourBitImageIsWrittenOpaque) {
    ScratchFolder folder;
    const auto image = MakeSampleImage(PixelFormat::Rgbx8888);
    const std::string path = folder.File("grid.bmp");
    ASSERT_TRUE(WriteBmpFile(path, *image));

    const std::string file = ReadBytes(path);
    ASSERT_EQ(file.size(), 54u + 4 * 3 * 4);
    EXPECT_EQ(Little16(file, 28), 32);
    for (int stored = 0; stored < 3; ++stored) {
        for (int x = 0; x < 4; ++x) {
            const std::size_t at = 54 + (stored * 4 + x) * 4;
            const auto byte = [&](int i) { return static_cast<unsigned char>(file[at + i]); };
            EXPECT_EQ(MakeColor(byte(2), byte(1), byte(0), byte(3)),
                      SamplePixels[2 - stored][x] | 0xFF000000u);
        }
    }
}

TEST(BmpWriter, HeaderRefusesSizesItsFieldsCannotHold) {
    struct Case {
        std::int64_t width;
        std::int64_t height;
        bool fits;
        std::uint32_t fileSize;
    };
    const Case cases[] = {
        {1, 1, true, 58},
        {16384, 65535, true, 4294901814u},
        {1073741810, 1, true, 4294967294u}, // 54 + 4 * 1073741810, the largest that fits
        {1073741811, 1, false, 0},          // four bytes more than 2^32 - 1
        {65536, 16384, false, 0},           // 54 + 2^32
        {32768, 32768, false, 0},
        {2147483647, 2147483647, false, 0},
        {0, 5, false, 0},
        {5, 0, false, 0},
        {5, -1, false, 0},
        {2147483648, 1, false, 0},
    };
    for (const Case& c : cases) {
        const auto header = BuildBmpHeader(c.width, c.height);
        ASSERT_EQ(static_cast<bool>(header), c.fits) << c.width << " x " << c.height;
        if (!header) {
            EXPECT_FALSE(header.Error().empty());
            continue;
        }
        const std::string bytes(header->begin(), header->end());
        EXPECT_EQ(Little32(bytes, 2), c.fileSize) << c.width << " x " << c.height;
        EXPECT_EQ(Little32(bytes, 34), c.fileSize - 54) << c.width << " x " << c.height;
        EXPECT_EQ(Little32(bytes, 18), c.width);
        EXPECT_EQ(Little32(bytes, 22), c.height);
    }
}

} // namespace
} // namespace cellweave
