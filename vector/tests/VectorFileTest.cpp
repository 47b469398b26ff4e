// The vector grid against the raster renderer: both outputs rasterised by programs outside cairo
// (rsvg-convert, pdftoppm) at the raster's size and compared pixel by pixel.
#include "vector/VectorFile.h"
#include "canvas/FontHandle.h"
#include "render/HexGeometry.h"
#include "render/HexGrid.h"
#include "render/Numbering.h"
#include "testing/ScratchFiles.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace cellweave {
namespace {

using test::ReadBytes;
using test::ScratchFolder;

struct Picture {
    int Width = 0;
    int Height = 0;
    std::vector<Colour> Pixels;
    Colour At(int x, int y) const { return Pixels[static_cast<std::size_t>(y) * Width + x]; }
};

bool ReadPicture(const std::string& path, Picture& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGBA;
    out.Width = static_cast<int>(image.width);
    out.Height = static_cast<int>(image.height);
    out.Pixels.resize(static_cast<std::size_t>(out.Width) * out.Height);
    return png_image_finish_read(&image, nullptr, out.Pixels.data(), 0, nullptr) != 0;
}

std::shared_ptr<const FontHandle> NumberFont(const GridSettings& settings) {
    auto font = FontHandle::Create(settings.NumberFont.Face, settings.NumberFont.Size,
                                   settings.NumberFont.Style, 96);
    EXPECT_TRUE(font) << font.Error();
    return font ? *font : nullptr;
}

Picture RenderRaster(const GridSettings& settings) {
    NullRenderReporter reporter;
    HexGridRenderer renderer(reporter);
    EXPECT_EQ(renderer.CreateHexGrid(settings, NumberFont(settings), settings.HexesPerColumn,
                                     settings.HexesPerRow),
              1);
    const RasterImage& image = *renderer.GridImage();
    Picture picture{image.Width(), image.Height(), {}};
    picture.Pixels.assign(image.Pixels(), image.Pixels() + image.PixelCount());
    return picture;
}

// The mean of each factor x factor block.
Picture Downsample(const Picture& fine, int factor) {
    Picture coarse{fine.Width / factor, fine.Height / factor, {}};
    coarse.Pixels.resize(static_cast<std::size_t>(coarse.Width) * coarse.Height);
    for (int y = 0; y < coarse.Height; ++y) {
        for (int x = 0; x < coarse.Width; ++x) {
            unsigned sum[4] = {};
            for (int v = 0; v < factor; ++v) {
                for (int u = 0; u < factor; ++u) {
                    const Colour c = fine.At(x * factor + u, y * factor + v);
                    sum[0] += RedOf(c), sum[1] += GreenOf(c), sum[2] += BlueOf(c);
                    sum[3] += AlphaOf(c);
                }
            }
            const unsigned n = static_cast<unsigned>(factor * factor);
            coarse.Pixels[static_cast<std::size_t>(y) * coarse.Width + x] =
                MakeColour(sum[0] / n, sum[1] / n, sum[2] / n, sum[3] / n);
        }
    }
    return coarse;
}

// Writes the vector file and rasterises it at the given size with a program of its own.
// pdftoppm's own smoothing darkens a thin slanted line's pixels by up to a fifth of a pixel's
// ink, so the PDF is rendered four times as large and averaged down to true area coverage.
Picture RenderVector(const GridSettings& settings, VectorFormat format, int width, int height,
                     const ScratchFolder& folder) {
    const bool svg = format == VectorFormat::Svg;
    const int factor = svg ? 1 : 4;
    const std::string file = folder.File(svg ? "grid.svg" : "grid.pdf");
    const std::string png = folder.File("vector.png");
    const Status written = WriteVectorFile(file, format, settings, NumberFont(settings));
    EXPECT_TRUE(written) << written.Error();
    const std::string w = std::to_string(width * factor), h = std::to_string(height * factor);
    const std::string command =
        svg ? "rsvg-convert -w " + w + " -h " + h + " -o '" + png + "' '" + file + "'"
            : "pdftoppm -png -singlefile -scale-to-x " + w + " -scale-to-y " + h + " '" + file +
                  "' '" + folder.File("vector") + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    Picture picture;
    EXPECT_TRUE(ReadPicture(png, picture)) << "cannot read " << png;
    EXPECT_EQ(picture.Width, width * factor);
    EXPECT_EQ(picture.Height, height * factor);
    return factor == 1 ? picture : Downsample(picture, factor);
}

// The share of a pixel's area that holds ink: dark over the white background. The raster's
// smoothing tints (alpha 64) hold a quarter.
double InkOf(Colour c) {
    return AlphaOf(c) / 255.0 * (1 - (RedOf(c) + GreenOf(c) + BlueOf(c)) / (3 * 255.0));
}

// The share of a's line pixels (at least `line` ink) that hold at least `cover` ink in b.
double Covered(const Picture& a, const Picture& b, double line, double cover) {
    std::size_t ink = 0, both = 0;
    for (std::size_t k = 0; k < a.Pixels.size(); ++k) {
        if (InkOf(a.Pixels[k]) < line) continue;
        ++ink;
        if (InkOf(b.Pixels[k]) >= cover) ++both;
    }
    return ink == 0 ? 0.0 : static_cast<double>(both) / static_cast<double>(ink);
}

struct LineCase {
    const char* Name;
    cellweave::Orientation Orientation;
    std::int32_t Thickness;
    bool Indent;
    bool Sideless;
    bool Markers;
    MarkerStyle Marker;
};

const LineCase kLineCases[] = {
    {"vertical_1", Orientation::Vertical, 1, false, false, false, MarkerStyle::Dots},
    {"horizontal_1", Orientation::Horizontal, 1, false, false, false, MarkerStyle::Dots},
    {"vertical_5_indent", Orientation::Vertical, 5, true, false, false, MarkerStyle::Dots},
    {"horizontal_5_indent", Orientation::Horizontal, 5, true, false, false, MarkerStyle::Dots},
    {"vertical_1_sideless", Orientation::Vertical, 1, false, true, false, MarkerStyle::Dots},
    {"horizontal_5_sideless", Orientation::Horizontal, 5, false, true, false, MarkerStyle::Dots},
    {"vertical_2_dots", Orientation::Vertical, 2, false, false, true, MarkerStyle::Dots},
    {"horizontal_1_crosshairs_indent", Orientation::Horizontal, 1, true, false, true,
     MarkerStyle::Crosshairs},
    {"vertical_5_crosshairs_sideless", Orientation::Vertical, 5, false, true, true,
     MarkerStyle::Crosshairs},
    {"horizontal_2_dots_sideless", Orientation::Horizontal, 2, true, true, true, MarkerStyle::Dots},
};

GridSettings LineSettings(const LineCase& c) {
    GridSettings settings;
    settings.Orientation = c.Orientation;
    settings.HexesPerRow = 3;
    settings.HexesPerColumn = 3;
    settings.LineThickness = c.Thickness;
    settings.IndentFirst = c.Indent;
    settings.Sideless = c.Sideless;
    settings.CenterMarkers = c.Markers;
    settings.MarkerStyle = c.Marker;
    settings.Numbering = false;
    settings.Color(ColorIndex::Background) = MakeColour(255, 255, 255);
    settings.Color(ColorIndex::Marker) = MakeColour(120, 0, 0);
    return settings;
}

class VectorLines : public testing::TestWithParam<std::tuple<LineCase, VectorFormat>> {};

TEST_P(VectorLines, CoverTheRastersLinePixelsAndNoOthers) {
    const auto& [c, format] = GetParam();
    const GridSettings settings = LineSettings(c);
    ScratchFolder folder;
    const Picture raster = RenderRaster(settings);
    const Picture vector = RenderVector(settings, format, raster.Width, raster.Height, folder);
    ASSERT_EQ(vector.Pixels.size(), raster.Pixels.size());
    // A one-pixel slanted line crosses some pixels close to their middle: the raster gives such
    // a pixel all of the ink and its neighbour none, an area rasteriser about half to each, and
    // which half shows more is within its rounding. Pixels between 40 % and 60 % ink are
    // therefore neither required nor refused; the strict half-way figures are printed too.
    const double rasterCovered = Covered(raster, vector, 0.5, 0.4);
    const double vectorCovered = Covered(vector, raster, 0.6, 0.5);
    std::printf("%s %s: raster lines covered %.2f %% (strict %.2f %%), vector lines covered "
                "%.2f %% (strict %.2f %%)\n",
                c.Name, format == VectorFormat::Svg ? "svg" : "pdf", 100 * rasterCovered,
                100 * Covered(raster, vector, 0.5, 0.5), 100 * vectorCovered,
                100 * Covered(vector, raster, 0.5, 0.5));
    EXPECT_GE(rasterCovered, 0.98);
    EXPECT_GE(vectorCovered, 0.98);
    // Both images have lines at all.
    EXPECT_GT(std::count_if(raster.Pixels.begin(), raster.Pixels.end(),
                            [](Colour c) { return InkOf(c) >= 0.5; }),
              100);
}

std::string FormatName(VectorFormat format) {
    return format == VectorFormat::Svg ? "svg" : "pdf";
}

INSTANTIATE_TEST_SUITE_P(Cases, VectorLines,
                         testing::Combine(testing::ValuesIn(kLineCases),
                                          testing::Values(VectorFormat::Svg, VectorFormat::Pdf)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).Name) + "_" +
                                    FormatName(std::get<1>(info.param));
                         });

} // namespace
} // namespace cellweave
