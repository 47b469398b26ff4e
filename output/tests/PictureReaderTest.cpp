// SPDX-License-Identifier: MIT
#include "output/PictureReader.h"
#include "testing/PictureEncoders.h"
#include "testing/PngFiles.h"
#include "testing/ScratchFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace cellweave {
namespace {

using test::BigEndianBytes;
using test::PngChunkBytes;
using test::PngSignature;
using test::ScratchFolder;

constexpr PictureLimits Generous{std::uint64_t{1} << 30, std::uint64_t{1} << 30};

Result<DecodedPicture> Decode(const std::string& bytes, const PictureLimits& limits = Generous) {
    return DecodePicture({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()},
                         limits);
}

// 3 x 2, every pixel different in every channel and the picture the same neither mirrored nor
// turned, so a swapped channel or axis shows.
const std::vector<Color> Small = {
    MakeColor(255, 0, 0),  MakeColor(0, 255, 0),    MakeColor(0, 0, 255),
    MakeColor(10, 20, 30), MakeColor(200, 100, 50), MakeColor(255, 255, 255),
};

// 16 x 16 of four flat 8 x 8 blocks, so that a lossy encoder keeps each block's colour.
std::vector<Color> Blocks() {
    const Color colours[4] = {MakeColor(200, 30, 40), MakeColor(20, 180, 60),
                              MakeColor(40, 50, 220), MakeColor(230, 230, 20)};
    std::vector<Color> pixels(256);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) pixels[y * 16 + x] = colours[(y / 8) * 2 + x / 8];
    return pixels;
}

std::vector<std::uint8_t> RgbSamples(const std::vector<Color>& pixels) {
    std::vector<std::uint8_t> samples;
    for (Color c : pixels)
        samples.insert(samples.end(),
                       {static_cast<std::uint8_t>(RedOf(c)), static_cast<std::uint8_t>(GreenOf(c)),
                        static_cast<std::uint8_t>(BlueOf(c))});
    return samples;
}

test::PngPicture SmallPng(int colorType, int bitDepth, bool interlaced) {
    test::PngPicture p;
    p.Width = 3, p.Height = 2, p.ColorType = colorType, p.BitDepth = bitDepth;
    p.Interlaced = interlaced;
    const unsigned scale = bitDepth == 16 ? 257 : 1;
    for (Color c : Small) {
        p.Samples.insert(p.Samples.end(),
                         {RedOf(c) * scale, GreenOf(c) * scale, BlueOf(c) * scale});
        if (colorType == 6) p.Samples.push_back(255 * scale);
    }
    return p;
}

// 9 x 9 so that every Adam7 pass holds pixels and the last row is in no pass of its own.
std::vector<Color> Interlaced9Colours() {
    std::vector<Color> colours;
    for (unsigned i = 0; i < 81; ++i) colours.push_back(MakeColor(i * 3, 255 - i * 2, i * 7 % 256));
    return colours;
}

test::PngPicture Interlaced9() {
    test::PngPicture p;
    p.Width = 9, p.Height = 9, p.ColorType = 2, p.BitDepth = 8, p.Interlaced = true;
    for (Color c : Interlaced9Colours())
        p.Samples.insert(p.Samples.end(), {RedOf(c), GreenOf(c), BlueOf(c)});
    return p;
}

std::string SmallPngBytes() {
    return test::EncodePngByHand(SmallPng(2, 8, false));
}

// The bytes with the chunk of this type's CRC spoiled.
std::string SpoilCrc(std::string png, const std::string& type) {
    const std::size_t at = png.find(type);
    const std::uint32_t length =
        static_cast<std::uint8_t>(png[at - 1]) | static_cast<std::uint8_t>(png[at - 2]) << 8;
    png[at + 4 + length] ^= 0x55;
    return png;
}

// The file's chunks before the first of this type moved after it.
std::string ChunkFirst(const std::string& png, const std::string& type) {
    const std::size_t header = 8 + 25;
    const std::size_t at = png.find(type) - 4;
    const std::uint32_t length =
        static_cast<std::uint8_t>(png[at + 3]) | static_cast<std::uint8_t>(png[at + 2]) << 8;
    const std::string chunk = png.substr(at, 12 + length);
    return png.substr(0, 8) + chunk + png.substr(8, at - 8).substr(0, header - 8) +
           png.substr(at + chunk.size());
}

// A grey 1 x 1 PNG whose IDAT inflates to `inflated` bytes: the rows take 2 of them.
std::string PngInflatingTo(std::size_t inflated) {
    return PngSignature + test::HeaderChunk(1, 1, 8, 0, false) +
           test::DataChunk(std::string(inflated, '\0')) + PngChunkBytes("IEND", "");
}

// A picture header and one chunk of this type that claims 2^31 - 1 bytes and holds three.
std::string PngWithHugeChunk(const std::string& type) {
    return PngSignature + test::HeaderChunk(1, 1, 8, 0, false) + BigEndianBytes(0x7FFFFFFF) + type +
           "abc";
}

std::string Cut(const std::string& bytes, double part) {
    return bytes.substr(0, static_cast<std::size_t>(static_cast<double>(bytes.size()) * part));
}

struct Outcome {
    std::vector<Color> Pixels; // expected, when read
    int Width = 0;
    int Tolerance = 0; // per channel, for lossy formats
    std::optional<double> PixelsPerInch;
    std::string Refusal; // part of the reason, when refused
};

Outcome Read(std::vector<Color> pixels, int width, int tolerance = 0,
             std::optional<double> ppi = std::nullopt) {
    return {std::move(pixels), width, tolerance, ppi, {}};
}
Outcome Refused(std::string reason) {
    return {{}, 0, 0, std::nullopt, std::move(reason)};
}

struct PictureCase {
    const char* what;
    std::function<std::string(const std::string& scratch)> bytes;
    Outcome expected;
};

std::vector<Color> SmallGreyscale() {
    std::vector<Color> grey;
    for (Color c : Small) {
        const unsigned g = (RedOf(c) + GreenOf(c) + BlueOf(c)) / 3;
        grey.push_back(MakeColor(g, g, g));
    }
    return grey;
}

std::vector<PictureCase> Cases() {
    using test::EncodeJpeg;
    using test::EncodeTiff;
    using test::EncodeWebP;
    using test::ExifResolutionBlock;
    using test::JpegOptions;
    using test::TiffOptions;
    const std::vector<Color> blocks = Blocks();
    auto png = [](test::PngPicture p) {
        return [p](const std::string&) { return test::EncodePngByHand(p); };
    };
    test::PngPicture palette;
    palette.Width = 3, palette.Height = 1, palette.ColorType = 3, palette.BitDepth = 2;
    palette.Samples = {2, 0, 1};
    palette.Palette = std::string("\xFF\0\0\0\xFF\0\0\0\xFF", 9);
    palette.Transparency = std::string("\x80", 1);
    test::PngPicture noPlte = palette;
    noPlte.Palette.clear(), noPlte.Transparency.clear();
    auto jpeg = [blocks](JpegOptions o) {
        return [=](const std::string&) { return EncodeJpeg(16, 16, RgbSamples(blocks), o); };
    };
    // Stored CMYK as Adobe writes it: 255 is no ink. Red = no cyan, full magenta and yellow.
    std::vector<std::uint8_t> cmyk;
    for (int i = 0; i < 256; ++i) cmyk.insert(cmyk.end(), {255, 0, 0, 255});
    std::vector<std::uint16_t> tiffRgb;
    for (Color c : Small)
        tiffRgb.insert(tiffRgb.end(), {static_cast<std::uint16_t>(RedOf(c)),
                                       static_cast<std::uint16_t>(GreenOf(c)),
                                       static_cast<std::uint16_t>(BlueOf(c))});
    std::vector<std::uint16_t> tiffRgb16;
    for (std::uint16_t v : tiffRgb) tiffRgb16.push_back(static_cast<std::uint16_t>(v * 257));
    // Straight alpha: half-opaque red must come back as red, not as a darker red.
    const std::vector<std::uint16_t> tiffRgba = {255, 0, 0, 128, 0, 0, 255, 255};
    // The small lossless WebP with an EXIF chunk of these bytes.
    auto webpWithExif = [](std::string exif) {
        return [exif](const std::string&) {
            return test::AddExifChunk(EncodeWebP(3, 2, Small, true), exif);
        };
    };
    auto tiff = [](int width, int height, std::vector<std::uint16_t> samples, TiffOptions o) {
        return [=](const std::string& scratch) {
            return EncodeTiff(scratch + "/p.tif", width, height, samples, o);
        };
    };
    TiffOptions strips;
    TiffOptions stripsOf2 = strips;
    stripsOf2.RowsPerStrip = 2, stripsOf2.Compression = COMPRESSION_ADOBE_DEFLATE;
    TiffOptions tiled = strips;
    tiled.Tiled = true;
    TiffOptions planar = strips;
    planar.Planar = true;
    TiffOptions sixteen = strips;
    sixteen.BitsPerSample = 16;
    TiffOptions palette2 = strips;
    palette2.Samples = 1, palette2.BitsPerSample = 2, palette2.Palette = true;
    TiffOptions alpha = strips;
    alpha.Samples = 4;
    TiffOptions perCm = strips;
    perCm.ResolutionUnit = RESUNIT_CENTIMETER, perCm.Resolution = 100;
    TiffOptions tiledPlanar16 = tiled;
    tiledPlanar16.Planar = true, tiledPlanar16.BitsPerSample = 16;

    return {
        {"PNG RGB 8-bit", png(SmallPng(2, 8, false)), Read(Small, 3)},
        {"PNG RGBA 16-bit", png(SmallPng(6, 16, false)), Read(Small, 3)},
        {"PNG RGB interlaced", png(SmallPng(2, 8, true)), Read(Small, 3)},
        {"PNG RGB interlaced 9 x 9", png(Interlaced9()), Read(Interlaced9Colours(), 9)},
        {"PNG palette 2-bit with tRNS", png(palette),
         Read({MakeColor(0, 0, 255), MakeColor(255, 0, 0, 0x80), MakeColor(0, 255, 0)}, 3)},
        {"PNG palette without PLTE", png(noPlte), Refused("it is a broken PNG: ")},
        {"PNG with pHYs 11811 per metre",
         [](const std::string&) {
             std::string p = SmallPngBytes();
             return p.insert(
                 33, PngChunkBytes("pHYs", BigEndianBytes(11811) + BigEndianBytes(11811) + '\1'));
         },
         Read(Small, 3, 0, 11811 * 0.0254)},
        {"PNG with a bad IDAT CRC",
         [](const std::string&) { return SpoilCrc(SmallPngBytes(), "IDAT"); },
         Refused("it is a broken PNG: ")},
        {"PNG with a bad IHDR CRC",
         [](const std::string&) { return SpoilCrc(SmallPngBytes(), "IHDR"); },
         Refused("it is a broken PNG: ")},
        {"PNG with IDAT before IHDR",
         [](const std::string&) { return ChunkFirst(SmallPngBytes(), "IDAT"); },
         Refused("it is a broken PNG: ")},
        {"PNG RGB with its suggested PLTE after IDAT",
         [=](const std::string&) {
             std::string p = SmallPngBytes();
             return p.insert(p.size() - 12, PngChunkBytes("PLTE", std::string(3, '\0')));
         },
         Refused("it is a broken PNG: PLTE: out of place")},
        {"PNG palette with PLTE after IDAT",
         [=](const std::string&) {
             std::string p = test::EncodePngByHand(noPlte);
             return p.insert(p.size() - 12, PngChunkBytes("PLTE", std::string(12, '\0')));
         },
         Refused("Missing PLTE before IDAT")},
        {"PNG with IHDR twice",
         [](const std::string&) {
             std::string p = SmallPngBytes();
             return p.insert(33, p.substr(8, 25));
         },
         Refused("it is a broken PNG: ")},
        {"PNG without IEND",
         [](const std::string&) {
             const std::string p = SmallPngBytes();
             return p.substr(0, p.size() - 12);
         },
         Refused("the file ends before the picture does")},
        {"PNG cut in half", [](const std::string&) { return Cut(SmallPngBytes(), 0.5); },
         Refused("the file ends before the picture does")},
        {"PNG whose IDAT inflates past its rows",
         [](const std::string&) { return PngInflatingTo(4096); },
         Refused("IDAT: Extra compressed data in IDAT")},
        {"PNG decompression bomb (64 MB in a 1 x 1)",
         // stopped at the last row, not inflated to its end ("Too much image data")
         [](const std::string&) { return PngInflatingTo(64u << 20); },
         Refused("IDAT: Extra compressed data in IDAT")},
        {"PNG tEXt chunk of 2^31-1 bytes",
         [](const std::string&) { return PngWithHugeChunk("tEXt"); },
         Refused("tEXt: chunk data is too large")},
        {"PNG zTXt chunk of 2^31-1 bytes",
         [](const std::string&) { return PngWithHugeChunk("zTXt"); },
         Refused("zTXt: chunk data is too large")},
        {"PNG iTXt chunk of 2^31-1 bytes",
         [](const std::string&) { return PngWithHugeChunk("iTXt"); },
         Refused("iTXt: chunk data is too large")},
        {"PNG sPLT chunk of 2^31-1 bytes",
         [](const std::string&) { return PngWithHugeChunk("sPLT"); },
         Refused("sPLT: chunk data is too large")},
        {"PNG 1 x 2147483647",
         [](const std::string&) { return test::PngPromisingSize(1, 0x7FFFFFFF); },
         Refused("1 x 2147483647 pixels are more than the limit")},
        {"PNG 2147483647 x 1",
         [](const std::string&) { return test::PngPromisingSize(0x7FFFFFFF, 1); },
         Refused("2147483647 x 1 pixels are more than the limit")},
        {"PNG 0 x 5", [](const std::string&) { return test::PngPromisingSize(0, 5); },
         Refused("it is a broken PNG: ")},
        {"JPEG baseline", jpeg({}), Read(blocks, 16, 4)},
        {"JPEG progressive", jpeg({JCS_RGB, true}), Read(blocks, 16, 4)},
        {"JPEG at 300 dpi", jpeg({JCS_RGB, false, 100, 1, 300}), Read(blocks, 16, 4, 300)},
        {"JPEG at 100 per cm", jpeg({JCS_RGB, false, 100, 2, 100}), Read(blocks, 16, 4, 254)},
        {"JPEG greyscale",
         [](const std::string&) {
             std::vector<std::uint8_t> grey;
             for (Color c : SmallGreyscale()) grey.push_back(static_cast<std::uint8_t>(RedOf(c)));
             return EncodeJpeg(3, 2, grey, {JCS_GRAYSCALE});
         },
         Read(SmallGreyscale(), 3, 4)},
        {"JPEG CMYK (Adobe)",
         [cmyk](const std::string&) { return EncodeJpeg(16, 16, cmyk, {JCS_CMYK}); },
         Read(std::vector<Color>(256, MakeColor(255, 0, 0)), 16, 4)},
        {"JPEG cut in half", [=](const std::string& s) { return Cut(jpeg({})(s), 0.5); },
         Refused("it is a broken JPEG: ")},
        {"JPEG progressive cut in half",
         [=](const std::string& s) {
             return Cut(jpeg({JCS_RGB, true})(s), 0.5);
         },
         Refused("it is a broken JPEG: ")},
        {"JPEG header alone", [=](const std::string& s) { return jpeg({})(s).substr(0, 20); },
         Refused("it is a broken JPEG: ")},
        {"WebP lossless", [](const std::string&) { return EncodeWebP(3, 2, Small, true); },
         Read(Small, 3)},
        {"WebP lossless with alpha",
         [](const std::string&) {
             return EncodeWebP(
                 3, 1, {MakeColor(255, 0, 0, 128), MakeColor(0, 255, 0, 0), MakeColor(0, 0, 255)},
                 true);
         },
         // libwebp may drop the colour of fully transparent pixels
         Read({MakeColor(255, 0, 0, 128), MakeColor(0, 0, 0, 0), MakeColor(0, 0, 255)}, 3, 255)},
        // Lossy WebP halves the chroma's resolution whatever the quality: one flat colour.
        {"WebP lossy",
         [=](const std::string&) {
             return EncodeWebP(16, 16, std::vector<Color>(256, blocks[0]), false);
         },
         Read(std::vector<Color>(256, blocks[0]), 16, 4)},
        {"WebP with EXIF at 300 dpi", webpWithExif(ExifResolutionBlock(300, 1, 2, false)),
         Read(Small, 3, 0, 300)},
        {"WebP with big-endian EXIF at 100 per cm",
         webpWithExif(ExifResolutionBlock(200, 2, 3, true)), Read(Small, 3, 0, 254)},
        {"WebP with EXIF behind a JPEG's Exif header",
         webpWithExif(std::string("Exif\0\0", 6) + ExifResolutionBlock(72, 1, 2, true)),
         Read(Small, 3, 0, 72)},
        {"WebP with EXIF, resolution without a unit",
         webpWithExif(ExifResolutionBlock(300, 1, 0, false)), Read(Small, 3, 0, 300)},
        {"WebP with EXIF of an aspect ratio only",
         webpWithExif(ExifResolutionBlock(1, 1, 1, false)), Read(Small, 3)},
        {"WebP with a broken EXIF",
         webpWithExif(ExifResolutionBlock(300, 1, 2, false).substr(0, 20)), Read(Small, 3)},
        {"WebP cut in half",
         [=](const std::string&) { return Cut(EncodeWebP(16, 16, blocks, false), 0.5); },
         Refused("it is a broken WebP: ")},
        {"TIFF RGB, a strip a row", tiff(3, 2, tiffRgb, strips), Read(Small, 3)},
        {"TIFF RGB, deflated strips of 2 rows", tiff(3, 2, tiffRgb, stripsOf2), Read(Small, 3)},
        {"TIFF RGB, tiled", tiff(3, 2, tiffRgb, tiled), Read(Small, 3)},
        {"TIFF RGB, planes apart", tiff(3, 2, tiffRgb, planar), Read(Small, 3)},
        {"TIFF RGB 16-bit", tiff(3, 2, tiffRgb16, sixteen), Read(Small, 3)},
        {"TIFF RGB 16-bit, tiled, planes apart", tiff(3, 2, tiffRgb16, tiledPlanar16),
         Read(Small, 3)},
        {"TIFF palette 2-bit", tiff(3, 1, {1, 0, 3}, palette2),
         Read({MakeColor(64, 191, 32), MakeColor(0, 255, 0), MakeColor(192, 63, 96)}, 3)},
        {"TIFF RGBA, straight alpha", tiff(2, 1, tiffRgba, alpha),
         Read({MakeColor(255, 0, 0, 128), MakeColor(0, 0, 255)}, 2, 1)},
        {"TIFF at 100 per cm", tiff(3, 2, tiffRgb, perCm), Read(Small, 3, 0, 254)},
        {"TIFF cut in half",
         [=](const std::string& s) { return Cut(tiff(3, 2, tiffRgb, strips)(s), 0.5); },
         Refused("it is a broken TIFF: ")},
        {"TIFF header alone", [](const std::string&) { return std::string("II*\0\x08\0\0\0", 8); },
         Refused("it is a broken TIFF: ")},
        {"GIF", [](const std::string&) { return std::string("GIF89a and more"); },
         Refused("it is not a PNG, JPEG, WebP or TIFF picture")},
        {"empty", [](const std::string&) { return std::string(); },
         Refused("it is not a PNG, JPEG, WebP or TIFF picture")},
    };
}

std::string Describe(const Result<DecodedPicture>& got) {
    if (!got) return "refused: " + got.Error();
    std::string text = "read " + std::to_string(got->Image->Width()) + " x " +
                       std::to_string(got->Image->Height()) + " " + PictureFormatName(got->Format);
    if (got->Resolution) text += " at " + std::to_string(got->Resolution->X) + " ppi";
    return text;
}

// Each picture made at run time is either read to the pixels it was made from or refused with a
// one-line reason; the table of what happened is printed.
TEST(PictureReader, ReadsOrRefusesEveryCaseOfTheTable) {
    ScratchFolder folder;
    std::printf("%-44s | %9s | %10s | %s\n", "picture", "bytes", "decoded in", "outcome");
    for (const PictureCase& c : Cases()) {
        SCOPED_TRACE(c.what);
        const std::string bytes = c.bytes(folder.Path());
        const auto start = std::chrono::steady_clock::now();
        const Result<DecodedPicture> got = Decode(bytes);
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        std::printf("%-44s | %9zu | %7.1f ms | %s\n", c.what, bytes.size(), took.count(),
                    Describe(got).c_str());
        const Outcome& e = c.expected;
        if (!e.Refusal.empty()) {
            ASSERT_FALSE(got) << Describe(got);
            EXPECT_NE(got.Error().find(e.Refusal), std::string::npos) << got.Error();
            EXPECT_EQ(got.Error().find('\n'), std::string::npos) << got.Error();
            continue;
        }
        ASSERT_TRUE(got) << got.Error();
        const RasterImage& image = *got->Image;
        EXPECT_EQ(image.Format(), PixelFormat::Rgba8888);
        ASSERT_EQ(image.Width(), e.Width);
        ASSERT_EQ(image.PixelCount(), e.Pixels.size());
        for (std::size_t i = 0; i < e.Pixels.size(); ++i) {
            const Color want = e.Pixels[i], have = image.Pixels()[i];
            const auto near = [&](unsigned a, unsigned b) {
                return static_cast<int>(a > b ? a - b : b - a) <= e.Tolerance;
            };
            EXPECT_TRUE(near(RedOf(want), RedOf(have)) && near(GreenOf(want), GreenOf(have)) &&
                        near(BlueOf(want), BlueOf(have)) && AlphaOf(want) == AlphaOf(have))
                << "pixel " << i % e.Width << "," << i / e.Width << " want " << std::hex << want
                << " got " << have;
        }
        ASSERT_EQ(got->Resolution.has_value(), e.PixelsPerInch.has_value());
        if (e.PixelsPerInch) {
            EXPECT_NEAR(got->Resolution->X, *e.PixelsPerInch, 1e-6);
            EXPECT_NEAR(got->Resolution->Y, *e.PixelsPerInch, 1e-6);
        }
    }
}

// The same bytes under any name: the format is told by the bytes.
TEST(PictureReader, TellsTheFormatByTheBytesNotTheName) {
    ScratchFolder folder;
    const std::string path = folder.File("picture.png");
    test::WriteBytes(path, test::EncodeWebP(3, 2, Small, true));
    const Result<DecodedPicture> got = ReadPictureFile(path, Generous);
    ASSERT_TRUE(got) << got.Error();
    EXPECT_EQ(got->Format, PictureFormat::WebP);
    EXPECT_EQ(got->Image->Pixels()[4], Small[4]);
    const Result<DecodedPicture> missing = ReadPictureFile(folder.File("none.jpg"), Generous);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.Error(), "No such file or directory");
}

// Memory the decoders need besides the pixels counts before anything is made: a PNG of a million
// columns needs its 4 MB of pixels and libpng's rows of up to 8 bytes a pixel.
TEST(PictureReader, CountsTheDecodersBuffersAgainstTheBudget) {
    const std::string wide = test::PngPromisingSize(1'000'000, 1);
    const Result<DecodedPicture> refused = Decode(wide, {10'000'000, Generous.Pixels});
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.Error().find("1000000 x 1 pixels would need 28.1 MB to decode"),
              std::string::npos)
        << refused.Error();
    // With room for the buffers it passes the gate and fails on the missing rows instead.
    const Result<DecodedPicture> broken = Decode(wide, {40'000'000, Generous.Pixels});
    ASSERT_FALSE(broken);
    EXPECT_NE(broken.Error().find("it is a broken PNG"), std::string::npos) << broken.Error();

    // A progressive JPEG holds every coefficient, 2 bytes a sample, while its scans come in.
    std::vector<std::uint8_t> samples(512 * 512 * 3, 128);
    const std::string progressive = test::EncodeJpeg(512, 512, samples, {JCS_RGB, true, 90, 0, 0});
    const std::string baseline = test::EncodeJpeg(512, 512, samples, {JCS_RGB, false, 90, 0, 0});
    const PictureLimits budget{512 * 512 * 4 + (2u << 20), Generous.Pixels};
    EXPECT_TRUE(Decode(baseline, budget)) << Decode(baseline, budget).Error();
    const Result<DecodedPicture> coefficients = Decode(progressive, budget);
    ASSERT_FALSE(coefficients);
    EXPECT_NE(coefficients.Error().find("512 x 512 pixels would need"), std::string::npos)
        << coefficients.Error();
}

TEST(PictureReader, RefusesAPictureOverThePixelLimitFromItsHeader) {
    const PictureLimits limits{Generous.MemoryBytes, 6};
    EXPECT_TRUE(Decode(SmallPngBytes(), limits));
    const Result<DecodedPicture> over = Decode(SmallPngBytes(), {Generous.MemoryBytes, 5});
    ASSERT_FALSE(over);
    EXPECT_EQ(over.Error(), "its 3 x 2 pixels are more than the limit of 5 pixels");
    const std::string jpeg = test::EncodeJpeg(3, 2, RgbSamples(Small), {});
    EXPECT_FALSE(Decode(jpeg, {Generous.MemoryBytes, 5}));
    EXPECT_FALSE(Decode(test::EncodeWebP(3, 2, Small, true), {Generous.MemoryBytes, 5}));
}

// The file's own bytes come out of the budget too.
TEST(PictureReader, CountsTheFilesBytes) {
    ScratchFolder folder;
    const std::string path = folder.File("map.png");
    const std::string bytes = SmallPngBytes();
    test::WriteBytes(path, bytes);
    const Result<DecodedPicture> refused =
        ReadPictureFile(path, {bytes.size() - 1, Generous.Pixels});
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.Error().find("the file's"), std::string::npos) << refused.Error();
}

} // namespace
} // namespace cellweave
