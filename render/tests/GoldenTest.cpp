// SPDX-License-Identifier: MIT
// Whole renderings with numbers, compared pixel for pixel with images kept under testdata/.
// After a deliberate change, look at the new images and regenerate them with
//   CELLWEAVE_UPDATE_GOLDENS=1 build/render/render_tests --gtest_filter='Golden*'
#include "render/HexGrid.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace cellweave {
namespace {

struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<Color> data;
};

// The test's own PNG reader and writer, through libpng's simplified API, independent of the
// program's writer.
bool ReadPng(const std::string& path, Pixels& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGBA;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.data.assign(static_cast<std::size_t>(out.width) * out.height, 0);
    return png_image_finish_read(&image, nullptr, out.data.data(), 0, nullptr) != 0;
}

bool WritePng(const std::string& path, const RasterImage& source) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(source.Width());
    image.height = static_cast<png_uint_32>(source.Height());
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path.c_str(), 0, source.Pixels(), 0, nullptr) != 0;
}

struct GoldenCase {
    const char* name;
    GridSettings settings;
};

std::vector<GoldenCase> Cases() {
    std::vector<GoldenCase> cases;
    {
        GoldenCase c{"default-3x3", DefaultSettings};
        c.settings.HexesPerRow = c.settings.HexesPerColumn = 3;
        cases.push_back(c);
    }
    {
        GoldenCase c{"horizontal-letters-bottom", DefaultSettings};
        GridSettings& s = c.settings;
        s.Orientation = Orientation::Horizontal;
        s.HexSide = 30;
        s.HexesPerRow = 3;
        s.HexesPerColumn = 2;
        s.LineThickness = 2;
        s.NumberingScheme = NumberingScheme::ColumnsLeftLetters;
        s.NumbersAtBottom = true;
        s.CenterMarkers = true;
        s.MarkerStyle = MarkerStyle::Crosshairs;
        s.FirstColumn = "Y";
        s.ColorAt(ColorIndex::NumberBack) = MakeColor(255, 255, 160);
        s.ColorAt(ColorIndex::Number) = MakeColor(160, 0, 0);
        cases.push_back(c);
    }
    {
        GoldenCase c{"sideless-gap-indent", DefaultSettings};
        GridSettings& s = c.settings;
        s.HexSide = 36;
        s.HexesPerRow = 4;
        s.HexesPerColumn = 3;
        s.Sideless = true;
        s.StubSize = 20;
        s.IndentFirst = true;
        s.LineThickness = 3;
        s.NumberingScheme = NumberingScheme::RowCommaColumn;
        s.NumberingGap = 1;
        s.FirstRow = "0";
        s.ColorAt(ColorIndex::Background) = MakeColor(230, 240, 255);
        s.ColorAt(ColorIndex::Line) = MakeColor(0, 60, 120);
        s.NumberFont.Style = 256; // bold
        cases.push_back(c);
    }
    // Labels several times the size of their hexes, which hide most of each other.
    {
        GoldenCase c{"oversized-labels", DefaultSettings};
        GridSettings& s = c.settings;
        s.HexSide = 10;
        s.HexesPerRow = 7;
        s.HexesPerColumn = 6;
        s.LineThickness = 2;
        s.CenterMarkers = true;
        s.NumberFont.Size = 30;
        s.ColorAt(ColorIndex::NumberBack) = MakeColor(255, 224, 160, 128);
        cases.push_back(c);
    }
    {
        GoldenCase c{"oversized-labels-pointy-bottom", DefaultSettings};
        GridSettings& s = c.settings;
        s.Orientation = Orientation::Horizontal;
        s.HexSide = 9;
        s.HexesPerRow = 6;
        s.HexesPerColumn = 7;
        s.Sideless = true;
        s.StubSize = 15;
        s.NumberingScheme = NumberingScheme::RowCommaColumn;
        s.NumbersAtBottom = true;
        s.NumberingGap = 1;
        s.NumberFont.Size = 28;
        s.NumberFont.Style = 256; // bold
        s.ColorAt(ColorIndex::Line) = MakeColor(0, 0, 255, 128);
        s.ColorAt(ColorIndex::Background) = MakeColor(255, 255, 255);
        cases.push_back(c);
    }
    return cases;
}

TEST(Golden, RendersWithNumbersMatchTheKeptImages) {
    const bool update = std::getenv("CELLWEAVE_UPDATE_GOLDENS") != nullptr;
    for (const GoldenCase& c : Cases()) {
        const GridSettings& s = c.settings;
        auto font =
            FontHandle::Create(s.NumberFont.Face, s.NumberFont.Size, s.NumberFont.Style, 96);
        ASSERT_TRUE(font) << font.Error();
        NullRenderReporter reporter;
        HexGridRenderer renderer(reporter);
        ASSERT_EQ(renderer.CreateHexGrid(s, *font, s.HexesPerColumn, s.HexesPerRow), 1) << c.name;
        const RasterImage& got = *renderer.GridImage();
        const std::string path = std::string(CELLWEAVE_TESTDATA) + "/" + c.name + ".png";
        if (update) {
            ASSERT_TRUE(WritePng(path, got)) << path;
            continue;
        }
        Pixels want;
        ASSERT_TRUE(ReadPng(path, want)) << "cannot read " << path;
        ASSERT_EQ(got.Width(), want.width) << c.name;
        ASSERT_EQ(got.Height(), want.height) << c.name;
        int differing = 0;
        for (std::size_t i = 0; i < got.PixelCount(); ++i) {
            if (got.Pixels()[i] != want.data[i] && differing++ < 5) {
                ADD_FAILURE() << c.name << ": pixel (" << i % got.Width() << ", " << i / got.Width()
                              << ") is " << std::hex << got.Pixels()[i] << ", kept image has "
                              << want.data[i];
            }
        }
        EXPECT_EQ(differing, 0) << c.name;
    }
}

} // namespace
} // namespace cellweave
