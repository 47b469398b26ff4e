// SPDX-License-Identifier: MIT
// --find-grid through the built command: its lines, their order and decimals, the options that
// draw the grid found back over the picture, and its exit codes.
#include "cli/tests/CommandRun.h"
#include "output/PictureReader.h"
#include "render/HexLayout.h"
#include "testing/PictureEncoders.h"
#include "testing/PngFiles.h"
#include "testing/ScratchFiles.h"

#include <fstream>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace cellweave {
namespace {

using test::ReadBytes;
using test::ScratchFolder;

std::vector<std::string> Split(const std::string& text, char by) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, by);) parts.push_back(part);
    return parts;
}

struct DrawnGrid {
    Orientation Orient;
    MapPlacement Map;
};

// A grid with real-valued geometry drawn by the command on a paper colour.
void DrawMap(const fs::path& folder, const DrawnGrid& g, const std::string& name) {
    char side[32], origin[64], angle[32], stretch[32];
    std::snprintf(side, sizeof side, "%g", g.Map.Side);
    std::snprintf(origin, sizeof origin, "%g,%g", g.Map.OriginX, g.Map.OriginY);
    std::snprintf(angle, sizeof angle, "%g", g.Map.Angle);
    std::snprintf(stretch, sizeof stretch, "%g", g.Map.Stretch);
    const CommandRun run =
        RunCommand(folder, {"--orientation",
                            g.Orient == Orientation::Vertical ? "flat" : "pointy",
                            "--side",
                            side,
                            "--origin",
                            origin,
                            "--angle",
                            angle,
                            "--stretch",
                            stretch,
                            "--background-colour",
                            "#f4ecd8",
                            "--thickness",
                            "2",
                            "--columns",
                            "12",
                            "--rows",
                            "12",
                            "--no-numbering",
                            "-q",
                            "-o",
                            name});
    ASSERT_EQ(run.exitCode, 0) << run.err;
}

TEST(FindGridCommand, PrintsTheGridAndTheOptionsThatDrawItOnTheLattice) {
    const DrawnGrid cases[] = {
        {Orientation::Vertical, {26.75, -9.5, -14.25, 1.2, 1.01}},
        {Orientation::Horizontal, {31.3, -20.125, -6.5, -0.7, 0.985}},
    };
    for (const DrawnGrid& g : cases) {
        SCOPED_TRACE(g.Orient == Orientation::Vertical ? "flat" : "pointy");
        ScratchFolder folder;
        DrawMap(folder.Path(), g, "map.png");
        const CommandRun run = RunCommand(folder.Path(), {"--find-grid", "map.png"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "");
        const std::regex form(
            "orientation = (flat|pointy)\n"
            "side = (\\d+\\.\\d{4})\n"
            "centre = (-?\\d+\\.\\d{3}),(-?\\d+\\.\\d{3})\n"
            "angle = (-?\\d+\\.\\d{3})\n"
            "stretch = (\\d\\.\\d{4})\n"
            "confidence = (0\\.\\d+|1\\.0+)\n"
            "options = --orientation (flat|pointy) --side (\\S+) --origin (\\S+),(\\S+) "
            "--angle (\\S+) --stretch (\\S+) --fit\n");
        std::smatch m;
        ASSERT_TRUE(std::regex_match(run.out, m, form)) << run.out;
        EXPECT_EQ(m[1], g.Orient == Orientation::Vertical ? "flat" : "pointy");
        EXPECT_EQ(m[8], m[1]);
        EXPECT_EQ(m[9], m[2]);
        EXPECT_EQ(m[12], m[5]);
        EXPECT_EQ(m[13], m[6]);
        EXPECT_NEAR(std::stod(m[2]), g.Map.Side, 0.002 * g.Map.Side);
        EXPECT_NEAR(std::stod(m[5]), g.Map.Angle, 0.1);
        EXPECT_NEAR(std::stod(m[6]), g.Map.Stretch, 0.005);

        // The layout the options describe puts its hex centres on the drawn grid's centres.
        GridSettings settings;
        settings.Orientation = g.Orient;
        const MapPlacement found{std::stod(m[9]), std::stod(m[10]), std::stod(m[11]),
                                 std::stod(m[12]), std::stod(m[13])};
        EXPECT_LE(found.OriginX, 0.0);
        EXPECT_LE(found.OriginY, 0.0);
        const HexLayout drawn = *HexLayout::CreateOnMap(settings, g.Map);
        const HexLayout placed = *HexLayout::CreateOnMap(settings, found);
        const RealPoint centre{std::stod(m[3]), std::stod(m[4])};
        double nearestToCentre = 1e300, worst = 0;
        int compared = 0;
        for (std::int32_t i = -1; i <= 14; ++i) {
            for (std::int32_t j = -1; j <= 14; ++j) {
                const RealPoint p = placed.Centre(i, j);
                if (p.X < 0 || p.Y < 0 || p.X > 340 || p.Y > 300) continue;
                double nearest = 1e300;
                for (std::int32_t k = -1; k <= 13; ++k)
                    for (std::int32_t l = -1; l <= 13; ++l) {
                        const RealPoint q = drawn.Centre(k, l);
                        nearest = std::min(nearest, std::hypot(p.X - q.X, p.Y - q.Y));
                        nearestToCentre =
                            std::min(nearestToCentre, std::hypot(centre.X - q.X, centre.Y - q.Y));
                    }
                worst = std::max(worst, nearest);
                ++compared;
            }
        }
        EXPECT_GT(compared, 30);
        EXPECT_LT(worst, 1.0);
        EXPECT_LT(nearestToCentre, 0.5);

        // --onto --find-grid draws what the printed options draw.
        std::vector<std::string> drawOptions =
            Split(m[0].str().substr(m[0].str().rfind("options = ") + 10), ' ');
        drawOptions.back().pop_back(); // the line's end
        std::vector<std::string> args = {"--onto", "map.png", "--no-numbering",
                                         "-q",     "-o",      "by-options.png"};
        args.insert(args.end(), drawOptions.begin(), drawOptions.end());
        const CommandRun byOptions = RunCommand(folder.Path(), args);
        ASSERT_EQ(byOptions.exitCode, 0) << byOptions.err;
        const CommandRun byFinding =
            RunCommand(folder.Path(), {"--onto", "map.png", "--find-grid", "--no-numbering", "-q",
                                       "-o", "by-finding.png"});
        ASSERT_EQ(byFinding.exitCode, 0) << byFinding.err;
        // Compared as a whole, not printed: the bytes are a PNG.
        EXPECT_TRUE(ReadBytes(folder.File("by-finding.png")) ==
                    ReadBytes(folder.File("by-options.png")));
        EXPECT_FALSE(ReadBytes(folder.File("by-finding.png")) == ReadBytes(folder.File("map.png")));
    }
}

// The finder sees a picture as the reader decodes it: the same map stored as a palette PNG of
// 216 colours, a 16-bit PNG, a lossy and a lossless WebP and a TIFF gives its grid in each.
TEST(FindGridCommand, FindsTheGridInEveryPictureFormat) {
    const DrawnGrid g{Orientation::Horizontal, {27.85, -6.5, -11.25, 1.4, 1.015}};
    ScratchFolder folder;
    DrawMap(folder.Path(), g, "map.png");
    const Result<DecodedPicture> map =
        ReadPictureFile(folder.File("map.png"), DefaultPictureLimits());
    ASSERT_TRUE(map) << map.Error();
    const RasterImage& image = *map->Image;
    const int width = image.Width(), height = image.Height();
    test::PngPicture palette, deep;
    palette.Width = deep.Width = static_cast<std::uint32_t>(width);
    palette.Height = deep.Height = static_cast<std::uint32_t>(height);
    palette.ColorType = 3;
    deep.ColorType = 2, deep.BitDepth = 16;
    for (int level = 0; level < 216; ++level)
        for (const int channel : {level / 36, level / 6 % 6, level % 6})
            palette.Palette += static_cast<char>(channel * 51);
    std::vector<Color> pixels;
    std::vector<std::uint16_t> samples;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Color c = image.Row(y)[x];
            const unsigned rgb[3] = {RedOf(c), GreenOf(c), BlueOf(c)};
            palette.Samples.push_back((rgb[0] + 25) / 51 * 36 + (rgb[1] + 25) / 51 * 6 +
                                      (rgb[2] + 25) / 51);
            for (const unsigned v : rgb) {
                deep.Samples.push_back(v * 257);
                samples.push_back(static_cast<std::uint16_t>(v));
            }
            pixels.push_back(c | 0xFF000000u);
        }
    }
    const struct {
        const char* Name;
        std::string Bytes;
    } files[] = {
        {"palette.png", test::EncodePngByHand(palette)},
        {"deep.png", test::EncodePngByHand(deep)},
        {"lossy.webp", test::EncodeWebP(width, height, pixels, false)},
        {"lossless.webp", test::EncodeWebP(width, height, pixels, true)},
        {"map.tif", test::EncodeTiff(folder.File("map.tif"), width, height, samples,
                                     {.RowsPerStrip = 16, .Compression = COMPRESSION_LZW})},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.Name);
        std::ofstream(folder.File(file.Name), std::ios::binary) << file.Bytes;
        const CommandRun run = RunCommand(folder.Path(), {"--find-grid", file.Name});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::regex form("orientation = (\\S+)\nside = (\\S+)\ncentre = \\S+\n"
                              "angle = (\\S+)\nstretch = (\\S+)\n[^]*");
        std::smatch m;
        ASSERT_TRUE(std::regex_match(run.out, m, form)) << run.out;
        EXPECT_EQ(m[1], "pointy");
        EXPECT_NEAR(std::stod(m[2]), g.Map.Side, 0.002 * g.Map.Side);
        EXPECT_NEAR(std::stod(m[3]), g.Map.Angle, 0.1);
        EXPECT_NEAR(std::stod(m[4]), g.Map.Stretch, 0.005);
    }
}

TEST(FindGridCommand, SaysWhenThereIsNoGridOrNoPicture) {
    ScratchFolder folder;
    // A picture of one colour: no grid.
    const CommandRun plain =
        RunCommand(folder.Path(),
                   {"--side", "60", "--columns", "4", "--rows", "4", "--line-colour", "#d0d0d0",
                    "--background-colour", "#d0d0d0", "--no-numbering", "-q", "-o", "plain.png"});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    const CommandRun none = RunCommand(folder.Path(), {"--find-grid", "plain.png"});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err, "no hex grid found\n");
    const CommandRun noneOnto =
        RunCommand(folder.Path(), {"--onto", "plain.png", "--find-grid", "-o", "out.png"});
    EXPECT_EQ(noneOnto.exitCode, 1);
    EXPECT_EQ(noneOnto.err, "no hex grid found\n");
    EXPECT_FALSE(fs::exists(folder.File("out.png")));

    const struct {
        std::vector<std::string> args;
        const char* says;
    } refused[] = {
        {{"--find-grid", "missing.png"}, "Cannot read the picture \"missing.png\""},
        {{"--find-grid"}, "--find-grid needs a picture"},
        {{"--find-grid", "plain.png", "--side", "20"}, "--find-grid sets the orientation"},
        {{"--find-grid=plain.png", "--onto", "plain.png"}, "give the picture once"},
        {{"--find-grid", "a.png", "b.png"}, "unexpected argument"},
    };
    for (const auto& c : refused) {
        const CommandRun run = RunCommand(folder.Path(), c.args);
        EXPECT_EQ(run.exitCode, 2) << c.args.back();
        EXPECT_EQ(run.out, "") << c.args.back();
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
}

} // namespace
} // namespace cellweave
