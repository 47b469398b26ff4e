// SPDX-License-Identifier: MIT
#include "canvas/Canvas.h"
#include "testing/ReferenceOver.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace cellweave {
namespace {

using test::ReferenceOver;

using Pixels = std::set<std::pair<int, int>>;

// A colour made from three channels is opaque: the tests expect alpha 255 where an Rgba8888 image
// stores it, and mask the top byte off where an Rgbx8888 image does not.
const Color Red = MakeColor(255, 0, 0);
const Color White = MakeColor(255, 255, 255);

// The positions whose pixel is not 0.
Pixels Painted(const RasterImage& image) {
    // A pixel drawn with colour 0 does not show up here, so this works only for drawings in a
    // non-zero colour on an image that starts zeroed.
    Pixels painted;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
            if (image.Row(y)[x] != 0) painted.insert({x, y});
    return painted;
}

struct ShapeCase {
    const char* name;
    // FillBox and DrawLine take the same arguments, so a member pointer lets one table and one
    // loop serve both.
    void (Canvas::*draw)(int, int, int, int, Color);
    int x, y, width, height;
    // As a set, the pixels may be listed in any order, and comparing for equality catches missing
    // pixels as well as extra ones.
    Pixels expected;
};

// Boxes and lines read negative sizes differently. A box of width -3 at x 10 covers columns 7 to 9
// and leaves out column 10. A line keeps its start pixel: height -3 from y 14 covers rows 14, 13
// and 12.
TEST(Canvas, BoxesAndLinesCoverExactlyTheirPixels) {
    const auto box = &Canvas::FillBox;
    const auto line = &Canvas::DrawLine;
    // A line's sizes count both end pixels, so the far end is one short of start plus size: from
    // (5, 5) with width 4 and height -3 it ends at (8, 3). A size of 0 in either direction draws
    // nothing, whatever the other size is.
    const ShapeCase cases[] = {
        {"box with negative width",
         box,
         10,
         10,
         -3,
         2,
         {{7, 10}, {8, 10}, {9, 10}, {7, 11}, {8, 11}, {9, 11}}},
        {"box of width 0", box, 3, 3, 0, 5, {}},
        {"box cut at the edges", box, -2, 14, 4, 9, {{0, 14}, {1, 14}, {0, 15}, {1, 15}}},
        {"box entirely outside", box, 16, 0, 3, 3, {}},
        {"single-pixel line", line, 5, 5, 1, 1, {{5, 5}}},
        {"line up and right", line, 5, 5, 4, -3, {{5, 5}, {6, 4}, {7, 4}, {8, 3}}},
        {"line of width 0", line, 5, 5, 0, 7, {}},
        {"shallow line", line, 0, 0, 5, 3, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        {"same line from the other end",
         line,
         4,
         2,
         -5,
         -3,
         {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        {"flatter line", line, 0, 0, 6, 2, {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 1}}},
        {"45-degree line", line, 0, 2, 3, -3, {{0, 2}, {1, 1}, {2, 0}}},
        {"steep line", line, 1, 0, 2, 4, {{1, 0}, {1, 1}, {2, 2}, {2, 3}}},
        {"row cut to the image", line, -5, 3, 8, 1, {{0, 3}, {1, 3}, {2, 3}}},
        {"column cut to the image", line, 15, 14, 1, 5, {{15, 14}, {15, 15}}},
        {"column upward", line, 3, 14, 1, -3, {{3, 12}, {3, 13}, {3, 14}}},
        {"column outside", line, 16, 0, 1, 5, {}},
        // Clipped at x = 0 first: y = -2 + 3 * 3 / 6 = -0.5 truncates toward zero to 0, then
        // Bresenham runs on (0, 0)-(3, 1), not on the original segment.
        {"line clipped at the left edge", line, -3, -2, 7, 4, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        // The far end is clamped to (-65000, -50000) before clipping, which moves the
        // clipped start to (0, 1); unclamped it would be (0, 2).
        {"huge line clamped",
         line,
         -100000,
         -50000,
         100006,
         50006,
         {{0, 1}, {1, 2}, {2, 3}, {3, 3}, {4, 4}, {5, 5}}},
        {"line entirely above", line, 0, -9, 5, 3, {}},
        {"extreme arguments", line, -2147483647, 2147483647, -2147483647, -2147483647, {}},
    };
    for (const ShapeCase& c : cases) {
        // Each case gets a new zeroed image, so pixels left by an earlier case cannot hide a
        // missing one or pass for an extra one.
        auto image = CreateRasterImage(16, 16, PixelFormat::Rgba8888);
        ASSERT_TRUE(image);
        Canvas canvas;
        // A failed ASSERT leaves the whole test, since drawing without an open canvas would tell
        // nothing. The EXPECT checks below let the remaining cases run.
        ASSERT_TRUE(canvas.BeginDrawing(image.get()));
        (canvas.*c.draw)(c.x, c.y, c.width, c.height, Red);
        canvas.EndDrawing();
        EXPECT_EQ(Painted(*image), c.expected) << c.name;
        // Painted tells only where something non-zero was stored; this checks that it is the exact
        // colour passed in.
        for (const auto& [x, y] : c.expected) EXPECT_EQ(image->Row(y)[x], Red) << c.name;
    }
}

// The pixels a drawing leaves on a 5 x 4 image, one string per row, '#' for painted.
std::vector<std::string> Art(const RasterImage& image) {
    // The size is taken from the image, and a stored 0 shows as '.', just as Painted leaves it
    // out. Whole rows as strings make a failed comparison readable as a picture.
    std::vector<std::string> rows;
    for (int y = 0; y < image.Height(); ++y) {
        std::string row;
        for (int x = 0; x < image.Width(); ++x) row += image.Row(y)[x] != 0 ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

// Each case runs the drawing against a 5 x 4 image and a band of rows, so the result is what
// image, band and shape have in common.
TEST(Canvas, EveryOperationClipsAtEachEdgeAndSurvivesHugeSizes) {
    // Sums such as 3 + Max, and the negation of Min, do not fit in an int, so the cases built on
    // these two need the far edge worked out in a wider type.
    constexpr int Max = std::numeric_limits<int>::max();
    constexpr int Min = std::numeric_limits<int>::min();
    const auto box = &Canvas::FillBox;
    const auto line = &Canvas::DrawLine;
    struct Case {
        const char* name;
        void (Canvas::*draw)(int, int, int, int, Color);
        int x, y, width, height;
        // The band is half-open: 1 and 3 keep rows 1 and 2. The values 0 and 4 keep the whole
        // image, for cases that test only its own edges.
        int bandTop, bandBottom;
        std::vector<std::string> expected;
    };
    // A box at x 1 with width Min covers columns -2147483647 to 0, so only column 0 is visible.
    // One at Min with width Max ends at column -2, just short of the image. A line from row 3 with
    // height Min runs upward through the whole column.
    const Case cases[] = {
        {"box over the left edge", box, -2, 1, 3, 2, 0, 4, {".....", "#....", "#....", "....."}},
        {"box over the right edge", box, 4, 0, 9, 1, 0, 4, {"....#", ".....", ".....", "....."}},
        {"box over the top edge", box, 2, -5, 1, 6, 0, 4, {"..#..", ".....", ".....", "....."}},
        {"box over the bottom edge", box, 1, 3, 2, 7, 0, 4, {".....", ".....", ".....", ".##.."}},
        {"box over the band's edges", box, 0, 0, 5, 4, 1, 3, {".....", "#####", "#####", "....."}},
        {"box up to int max", box, 3, 2, Max, Max, 0, 4, {".....", ".....", "...##", "...##"}},
        {"box starting at int max",
         box,
         Max,
         0,
         Max,
         4,
         0,
         4,
         {".....", ".....", ".....", "....."}},
        {"box back to int min", box, 1, 1, Min, 1, 0, 4, {".....", "#....", ".....", "....."}},
        {"box from int min", box, Min, Min, Max, Max, 0, 4, {".....", ".....", ".....", "....."}},
        {"row over both sides", line, -3, 2, 20, 1, 0, 4, {".....", ".....", "#####", "....."}},
        {"row leftward off the right",
         line,
         9,
         0,
         -6,
         1,
         0,
         4,
         {"....#", ".....", ".....", "....."}},
        {"column over both ends", line, 1, -9, 1, 20, 0, 4, {".#...", ".#...", ".#...", ".#..."}},
        {"column below the band", line, 0, 3, 1, 1, 0, 3, {".....", ".....", ".....", "....."}},
        {"row of int max", line, 0, 1, Max, 1, 0, 4, {".....", "#####", ".....", "....."}},
        {"column of int min", line, 4, 3, 1, Min, 0, 4, {"....#", "....#", "....#", "....#"}},
        {"slant over the right edge", line, 3, 0, 4, 4, 0, 4, {"...#.", "....#", ".....", "....."}},
        {"slant cut by the band", line, 0, 0, 4, 4, 1, 3, {".....", ".#...", "..#..", "....."}},
    };
    for (const Case& c : cases) {
        auto image = CreateRasterImage(5, 4, PixelFormat::Rgba8888);
        ASSERT_TRUE(image);
        Canvas canvas;
        ASSERT_TRUE(canvas.BeginDrawing(image.get()));
        // The band is set on the open canvas, after BeginDrawing and before the drawing call it is
        // to limit.
        canvas.RestrictRows(c.bandTop, c.bandBottom);
        (canvas.*c.draw)(c.x, c.y, c.width, c.height, Red);
        canvas.EndDrawing();
        EXPECT_EQ(Art(*image), c.expected) << c.name;
    }
}

// The expected colours are written out by hand here, unlike in the later blend tests, which take
// them from ReferenceOver. This pins the formula itself at a few telling points.
TEST(Canvas, CompositingFormulas) {
    struct Case {
        const char* name;
        DrawMode mode;
        Color pixel;
        Color drawn;
        Color expected;
    };
    // In the partial case the new alpha is 128 + 100 * 127 / 255 = 177.8, stored as 177, and red
    // is 200 * 128 / 177.8 = 143.98, stored as 143: fractions are cut off, not rounded. Over an
    // opaque pixel, alpha 1 of 250 on 10 gives 10.94, which stays 10.
    const Case cases[] = {
        {"alpha 0 leaves the pixel", DrawMode::Blend, MakeColor(1, 2, 3, 200), Transparent,
         MakeColor(1, 2, 3, 200)},
        {"opaque over transparent", DrawMode::Blend, 0, MakeColor(9, 8, 7), MakeColor(9, 8, 7)},
        {"alpha 64 over opaque white", DrawMode::Blend, White, MakeColor(255, 0, 0, 64),
         MakeColor(255, 191, 191)},
        {"alpha 64 over transparent", DrawMode::Blend, 0, MakeColor(255, 0, 0, 64),
         MakeColor(255, 0, 0, 64)},
        {"partial over partial", DrawMode::Blend, MakeColor(0, 50, 250, 100),
         MakeColor(200, 100, 0, 128), MakeColor(143, 85, 70, 177)},
        {"opaque pixel stays opaque", DrawMode::Blend, MakeColor(10, 20, 30),
         MakeColor(250, 250, 250, 1), MakeColor(10, 20, 30)},
        {"replace writes alpha too", DrawMode::Replace, White, MakeColor(255, 0, 0, 64),
         MakeColor(255, 0, 0, 64)},
        {"replace with transparent clears", DrawMode::Replace, White, Transparent, 0},
    };
    for (const Case& c : cases) {
        auto image = CreateRasterImage(3, 2, PixelFormat::Rgba8888);
        ASSERT_TRUE(image);
        for (std::size_t i = 0; i < image->PixelCount(); ++i) image->Pixels()[i] = c.pixel;
        // There is no EndDrawing in this loop: the next round's BeginDrawing can succeed only
        // because the canvas gives up the drawing when it is destroyed. Declared after the image,
        // it goes first, while the image still exists.
        Canvas canvas;
        ASSERT_TRUE(canvas.BeginDrawing(image.get()));
        canvas.SetDrawMode(c.mode);
        // The three calls share out the six pixels without overlap: the point takes (0, 0), the
        // box columns 1 and 2 of both rows, the line (0, 1). An overlap would blend a pixel twice
        // and spoil the expected value.
        canvas.PlotPixel(0, 0, c.drawn);
        canvas.FillBox(1, 0, 2, 2, c.drawn);
        canvas.DrawLine(0, 1, 1, 1, c.drawn);
        // One pixel for the point, two opposite corners of the box and one for the line, so every
        // drawing path is held to the same formula.
        for (auto [x, y] : {std::pair{0, 0}, {1, 0}, {2, 1}, {0, 1}})
            EXPECT_EQ(canvas.ReadPixel(x, y), c.expected) << c.name << " at " << x << "," << y;
    }
}

// Each pass covers all 256 x 256 pairs of drawn and stored alpha in one image, and is repeated for
// every colour pair and for both ways of drawing.
TEST(Canvas, BlendMatchesTheFormulaForEveryPairOfAlphas) {
    // Channels differ within each colour, so a swapped or misplaced channel shows.
    const std::pair<Color, Color> colors[] = {
        {MakeColor(255, 128, 1), MakeColor(0, 77, 254)},
        {MakeColor(3, 250, 129), MakeColor(255, 255, 0)},
        {MakeColor(0, 0, 0), MakeColor(255, 255, 255)},
        {MakeColor(200, 100, 50), MakeColor(200, 100, 50)},
    };
    auto image = CreateRasterImage(256, 256, PixelFormat::Rgba8888);
    ASSERT_TRUE(image);
    for (const auto& [drawn, under] : colors) {
        // Column x is drawn with alpha x over pixels whose alpha is their row number; the
        // columns go through the run writer, the second pass through single pixels.
        for (int pass = 0; pass < 2; ++pass) {
            // The image is reused, so it has to be refilled before each pass, or the second would
            // blend over the results of the first. Alpha sits in the top byte; the mask clears the
            // old one before the row number is put in.
            for (int y = 0; y < 256; ++y)
                for (int x = 0; x < 256; ++x)
                    image->Row(y)[x] = (under & 0xFFFFFFu) | Color(y) << 24;
            Canvas canvas;
            ASSERT_TRUE(canvas.BeginDrawing(image.get()));
            canvas.SetDrawMode(DrawMode::Blend);
            for (int x = 0; x < 256; ++x) {
                const Color color = (drawn & 0xFFFFFFu) | Color(x) << 24;
                if (pass == 0) {
                    canvas.FillBox(x, 0, 1, 256, color);
                } else {
                    for (int y = 0; y < 256; ++y) canvas.PlotPixel(x, y, color);
                }
            }
            canvas.EndDrawing();
            // A wrong formula could fail at tens of thousands of pixels, so a pass stops reporting
            // after five. Both loop conditions test the count, because leaving the inner loop
            // alone would only move on to the next row.
            int wrong = 0;
            for (int y = 0; y < 256 && wrong < 5; ++y)
                for (int x = 0; x < 256 && wrong < 5; ++x) {
                    const Color pixel = (under & 0xFFFFFFu) | Color(y) << 24;
                    const Color drawnHere = (drawn & 0xFFFFFFu) | Color(x) << 24;
                    // The pixel underneath comes first and the drawn colour second. Both are
                    // rebuilt from x and y, because the image now holds only the result.
                    const Color expected = ReferenceOver(pixel, drawnHere);
                    if (image->Row(y)[x] == expected) continue;
                    ++wrong;
                    ADD_FAILURE() << std::hex << "pass " << pass << ": 0x" << drawnHere
                                  << " over 0x" << pixel << " gave 0x" << image->Row(y)[x]
                                  << ", expected 0x" << expected;
                }
        }
    }
}

TEST(Canvas, BlendOnAnOpaqueImageUsesTheOpaqueFormulaAndStoresNoAlpha) {
    // The stored pixel has alpha 0, as the format requires, though the image counts as opaque.
    // That mismatch is what this test is about.
    const Color drawn = MakeColor(255, 128, 1), under = MakeColor(0, 77, 254, 0);
    auto image = CreateRasterImage(256, 1, PixelFormat::Rgbx8888);
    ASSERT_TRUE(image);
    for (int x = 0; x < 256; ++x) image->Row(0)[x] = under;
    Canvas canvas;
    ASSERT_TRUE(canvas.BeginDrawing(image.get()));
    canvas.SetDrawMode(DrawMode::Blend);
    for (int x = 0; x < 256; ++x) canvas.PlotPixel(x, 0, (drawn & 0xFFFFFFu) | Color(x) << 24);
    canvas.EndDrawing();
    for (int x = 0; x < 256; ++x) {
        // The pixel is given alpha 255 for the formula, and the result loses its alpha again.
        // Taken as transparent instead, it would let the drawn colour through undiluted: at alpha
        // 64 red would be 255, not 255 * 64 / 255 = 64.
        const Color expected =
            ReferenceOver(under | 0xFF000000u, (drawn & 0xFFFFFFu) | Color(x) << 24) & 0xFFFFFFu;
        EXPECT_EQ(image->Row(0)[x], expected) << "alpha " << x;
    }
}

// A 3 x 2 source over a 5 x 4 image: each source pixel lands where the offset puts it, by the
// Blend rule even in Replace mode; what the image does not hold is dropped at each edge.
TEST(Canvas, BlendImageComposesTheSourceAtItsOffsetAndClipsIt) {
    const Color under = MakeColor(10, 200, 30, 255);
    // Indexed by row, then column. The alphas 0, 1, 64, 128 and 255 cover the transparent and
    // opaque shortcuts as well as real mixing.
    const Color source[2][3] = {
        {MakeColor(255, 0, 0, 255), Transparent, MakeColor(0, 0, 255, 128)},
        {MakeColor(1, 2, 3, 64), MakeColor(9, 99, 199, 255), MakeColor(40, 50, 60, 1)},
    };
    // The offsets leave different remnants. At (-2, -1) only source pixel (2, 1) lands, on (0, 0);
    // at (4, 3) only source pixel (0, 0); at (-1, 3) the last two pixels of the source's top row.
    // At (5, 0) and (-3, -2) the source just misses the image and nothing may change.
    const struct {
        int x, y;
        PixelFormat format;
        DrawMode mode;
    } cases[] = {
        {0, 0, PixelFormat::Rgba8888, DrawMode::Blend},
        {1, 2, PixelFormat::Rgba8888, DrawMode::Replace},
        {-2, -1, PixelFormat::Rgba8888, DrawMode::Blend},
        {4, 3, PixelFormat::Rgbx8888, DrawMode::Blend},
        {-1, 3, PixelFormat::Rgbx8888, DrawMode::Replace},
        {5, 0, PixelFormat::Rgba8888, DrawMode::Blend},
        {-3, -2, PixelFormat::Rgba8888, DrawMode::Blend},
    };
    auto picture = CreateRasterImage(3, 2, PixelFormat::Rgba8888);
    ASSERT_TRUE(picture);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) picture->Row(y)[x] = source[y][x];
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.x << "," << c.y);
        auto image = CreateRasterImage(5, 4, c.format);
        ASSERT_TRUE(image);
        const bool opaque = c.format == PixelFormat::Rgbx8888;
        // An opaque image must hold alpha 0, so writing to the buffer directly means stripping the
        // byte here.
        for (std::size_t i = 0; i < image->PixelCount(); ++i)
            image->Pixels()[i] = opaque ? under & 0xFFFFFFu : under;
        Canvas canvas;
        ASSERT_TRUE(canvas.BeginDrawing(image.get()));
        canvas.SetDrawMode(c.mode);
        canvas.BlendImage(*picture, c.x, c.y);
        // The image is blended even in Replace mode, but the mode the caller set must still be in
        // force afterwards.
        EXPECT_EQ(canvas.CurrentDrawMode(), c.mode);
        canvas.EndDrawing();
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x) {
                // The check works backwards from each image pixel to the source pixel that would
                // land on it, so uncovered pixels are tested for being left alone too.
                const int sx = x - c.x, sy = y - c.y;
                const bool covered = sx >= 0 && sx < 3 && sy >= 0 && sy < 2;
                // The pixel underneath is taken with alpha 255 for both formats; for an opaque
                // image the alpha is removed only after blending.
                Color expected = covered ? ReferenceOver(under, source[sy][sx]) : under;
                if (opaque) expected &= 0xFFFFFFu;
                EXPECT_EQ(image->Row(y)[x], expected) << x << "," << y;
            }
    }
}

// An opaque source's alpha byte is 0: it covers the image rather than vanishing.
TEST(Canvas, BlendImageTakesAnOpaqueSourceAsOpaque) {
    auto source = CreateRasterImage(2, 1, PixelFormat::Rgbx8888);
    auto image = CreateRasterImage(2, 1, PixelFormat::Rgba8888);
    ASSERT_TRUE(source && image);
    source->Row(0)[0] = MakeColor(7, 8, 9, 0);
    source->Row(0)[1] = MakeColor(70, 80, 90, 0);
    image->Row(0)[0] = MakeColor(200, 200, 200, 255);
    // A nearly transparent pixel beside an opaque one shows that the source covers both in full,
    // whatever alpha was there before.
    image->Row(0)[1] = MakeColor(1, 1, 1, 30);
    Canvas canvas;
    ASSERT_TRUE(canvas.BeginDrawing(image.get()));
    canvas.BlendImage(*source, 0, 0);
    canvas.EndDrawing();
    // The source's 0 turns into a real 255 in an image that stores alpha. Blended as it stands,
    // alpha 0 would have left the old pixel.
    EXPECT_EQ(image->Row(0)[0], MakeColor(7, 8, 9, 255));
    EXPECT_EQ(image->Row(0)[1], MakeColor(70, 80, 90, 255));
}

TEST(Canvas, TwentyFourBitImagesIgnoreAlpha) {
    auto image = CreateRasterImage(2, 1, PixelFormat::Rgbx8888);
    ASSERT_TRUE(image);
    Canvas canvas;
    ASSERT_TRUE(canvas.BeginDrawing(image.get()));
    // Checked before any SetDrawMode call, so this is the mode a new canvas starts in. In it the
    // colour below is stored unmixed and only its alpha 64 is dropped.
    EXPECT_EQ(canvas.CurrentDrawMode(), DrawMode::Replace);
    canvas.PlotPixel(0, 0, MakeColor(1, 2, 3, 64));
    EXPECT_EQ(canvas.ReadPixel(0, 0), MakeColor(1, 2, 3, 0));
    EXPECT_EQ(canvas.ReadPixel(1, 0), 0u);
}

TEST(Canvas, OnlyOneCanvasIsOpenAtATime) {
    auto a = CreateRasterImage(2, 2, PixelFormat::Rgba8888);
    auto b = CreateRasterImage(2, 2, PixelFormat::Rgba8888);
    Canvas first, second;
    // The refused call must not leave the canvas marked as open, or the next line would fail.
    EXPECT_FALSE(first.BeginDrawing(nullptr));
    ASSERT_TRUE(first.BeginDrawing(a.get()));
    // It is refused although both the canvas and the image are different ones: the limit applies
    // across canvases, not per image. It lifts as soon as the first drawing ends.
    EXPECT_FALSE(second.BeginDrawing(b.get()));
    first.EndDrawing();
    EXPECT_TRUE(second.BeginDrawing(b.get()));
}

TEST(Canvas, FloodFillPaintsTheConnectedAreaOnly) {
    // A 24-bit swatch-like image: a ring of 1s splits inside from outside.
    const char* art[] = {
        "........", ".######.", ".#....#.", ".#..#.#.", ".######.", "........",
    };
    auto image = CreateRasterImage(8, 6, PixelFormat::Rgbx8888);
    ASSERT_TRUE(image);
    // Written straight into the buffer of an opaque image, so the colour is given alpha 0 by hand.
    const Color ring = MakeColor(0, 0, 255, 0);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            if (art[y][x] == '#') image->Row(y)[x] = ring;
    Canvas canvas;
    ASSERT_TRUE(canvas.BeginDrawing(image.get()));
    canvas.FloodFill(2, 2, MakeColor(0, 255, 0));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            // The interior is rows 2 and 3, columns 2 to 5, less the wall at (4, 3). That wall
            // makes the fill go round: (5, 3) is reached through (5, 2).
            const bool inside = y >= 2 && y <= 3 && x >= 2 && x <= 5 && art[y][x] == '.';
            const Color expected = art[y][x] == '#' ? ring : inside ? MakeColor(0, 255, 0, 0) : 0;
            EXPECT_EQ(canvas.ReadPixel(x, y), expected) << x << "," << y;
        }
    // Filling an area with its own colour finishes and changes nothing.
    canvas.FloodFill(2, 2, MakeColor(0, 255, 0));
    // The fill colour is passed with alpha 255 but stored with 0, so the two match only when the
    // alpha byte is left out.
    EXPECT_EQ(canvas.ReadPixel(3, 2), MakeColor(0, 255, 0, 0));
    canvas.FloodFill(8, 0, Red); // outside: nothing
    EXPECT_EQ(canvas.ReadPixel(7, 0), 0u);
}

TEST(Canvas, FloodFillOfALargeAreaNeedsNoDeepStack) {
    // Walls stand in the odd columns, each open at one end. Wall 1 covers rows 0 to 1498 and is
    // open at the bottom, wall 3 covers rows 1 to 1499 and is open at the top, and so on in turn.
    // The region winds through more than 1.1 million pixels, so a fill calling itself once per
    // pixel could exhaust the stack.
    auto image = CreateRasterImage(1500, 1500, PixelFormat::Rgbx8888);
    ASSERT_TRUE(image);
    Canvas canvas;
    ASSERT_TRUE(canvas.BeginDrawing(image.get()));
    // A comb of walls makes one long winding region.
    for (int x = 1; x < 1500; x += 2)
        canvas.DrawLine(x, (x / 2) % 2 == 0 ? 0 : 1, 1, 1499, MakeColor(0, 0, 255));
    canvas.FloodFill(0, 0, Red);
    EXPECT_EQ(canvas.ReadPixel(0, 1499), Red & 0x00FFFFFFu);
    // Wall 1497 is open at the bottom (1497 / 2 = 748, even), so the last corridor is entered
    // there and its top row lies at the far end of the winding path.
    EXPECT_EQ(canvas.ReadPixel(1498, 0), Red & 0x00FFFFFFu);
}

TEST(Canvas, RestrictedRowsStoreTheSamePixelsAsAWholeDrawing) {
    // The same calls must run for the whole image and for each band. The slanted line starts
    // outside the image, so its steps would shift at a band's edge if they were worked out from
    // the band rather than from the image.
    auto draw = [](Canvas& canvas) {
        canvas.FillBox(2, 1, 9, 9, MakeColor(0, 0, 200, 128));
        canvas.DrawLine(-3, -2, 20, 15, Red);
        canvas.DrawLine(4, 0, 1, 12, MakeColor(0, 200, 0));
        canvas.DrawLine(0, 6, 12, 1, MakeColor(0, 0, 0, 90));
    };
    auto whole = CreateRasterImage(12, 12, PixelFormat::Rgba8888);
    auto banded = CreateRasterImage(12, 12, PixelFormat::Rgba8888);
    ASSERT_TRUE(whole && banded);
    Canvas canvas;
    ASSERT_TRUE(canvas.BeginDrawing(whole.get()));
    draw(canvas);
    canvas.EndDrawing();
    // The bands are rows 0 to 4, 5 to 9 and 10 to 14. The last reaches past the 12 rows on
    // purpose, so a band may be larger than what is left of the image.
    for (int top = 0; top < 12; top += 5) {
        // Opening the image again must keep the rows drawn in earlier rounds, since the comparison
        // comes only after the last band.
        ASSERT_TRUE(canvas.BeginDrawing(banded.get()));
        canvas.RestrictRows(top, top + 5);
        draw(canvas);
        canvas.EndDrawing();
    }
    for (std::size_t i = 0; i < whole->PixelCount(); ++i)
        ASSERT_EQ(banded->Pixels()[i], whole->Pixels()[i]) << "pixel " << i;
}

TEST(Canvas, TextInArialNarrow) {
    auto font = FontHandle::Create("Arial Narrow", 8, 0, 96);
    ASSERT_TRUE(font) << font.Error();
    auto image = CreateRasterImage(60, 30, PixelFormat::Rgba8888);
    ASSERT_TRUE(image);
    Canvas canvas;
    ASSERT_TRUE(canvas.BeginDrawing(image.get()));
    canvas.SelectFont(*font);
    const int width = canvas.MeasureTextWidth("0101");
    const int height = canvas.MeasureTextHeight("0101");
    // With an empty cell the loops below would find no pixel to check inside it.
    ASSERT_GT(width, 0);
    ASSERT_GT(height, 0);
    // The height belongs to the font, not to the characters: a text with a descender or a comma is
    // as high as a single digit. Only the empty text has height 0.
    EXPECT_EQ(canvas.MeasureTextHeight("1"), height);
    EXPECT_EQ(canvas.MeasureTextHeight("Wg,"), height);
    EXPECT_EQ(canvas.MeasureTextWidth(""), 0);
    EXPECT_EQ(canvas.MeasureTextHeight(""), 0);

    // Opaque colours: the whole cell is replaced by mixes of front and back, nothing else is.
    canvas.SetDrawMode(DrawMode::Replace);
    canvas.FillBox(0, 0, 60, 30, Red);
    // Mixes of black and white are grey, so equal channels are enough to recognise a pixel of the
    // cell, and the red around it cannot be taken for one.
    const Color front = MakeColor(0, 0, 0), back = MakeColor(255, 255, 255);
    canvas.DrawTextAt(5, 4, "0101", front, back);
    int ink = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 60; ++x) {
            const Color p = canvas.ReadPixel(x, y);
            const bool inCell = x >= 5 && x < 5 + width && y >= 4 && y < 4 + height;
            if (!inCell) {
                ASSERT_EQ(p, Red) << x << "," << y;
                continue;
            }
            ASSERT_EQ(AlphaOf(p), 255u);
            ASSERT_TRUE(RedOf(p) == GreenOf(p) && GreenOf(p) == BlueOf(p)) << x << "," << y;
            // Counts pixels of the pure front colour, so that a cell filled with the back colour
            // alone does not pass.
            if (p == front) ++ink;
        }
    EXPECT_GT(ink, 0);

    // A transparent back colour erases a line under the cell except where the glyphs are.
    canvas.FillBox(0, 0, 60, 30, White);
    canvas.DrawTextAt(5, 4, "0101", front, Transparent);
    int glyph = 0;
    for (int y = 4; y < 4 + height; ++y)
        for (int x = 5; x < 5 + width; ++x) {
            const Color p = canvas.ReadPixel(x, y);
            // The front colour is black, so glyph pixels have zero channels and differ only in
            // alpha. Any white left over from the box underneath fails here.
            ASSERT_TRUE(p == 0 || (p & 0x00FFFFFFu) == 0) << x << "," << y;
            if (p != 0) ++glyph;
        }
    EXPECT_GT(glyph, 0);
    EXPECT_EQ(canvas.ReadPixel(4, 4), White);
    canvas.DrawTextAt(5, 4, "", front, back); // an empty text draws nothing
    EXPECT_EQ(canvas.ReadPixel(5, 4) & 0x00FFFFFFu, 0u);
}

TEST(Canvas, TextCellReplacesWhatLiesUnderItInBlendModeToo) {
    auto image = CreateRasterImage(30, 20, PixelFormat::Rgba8888);
    ASSERT_TRUE(image);
    Canvas canvas;
    ASSERT_TRUE(canvas.BeginDrawing(image.get()));
    canvas.SetDrawMode(DrawMode::Blend);
    canvas.FillBox(0, 0, 30, 20, White);
    // The cell hangs over the left and top edges; only its part inside is drawn.
    canvas.DrawTextAt(-2, -3, "1", MakeColor(0, 0, 0), Transparent);
    // The cell starts at column -2 and row -3, so subtracting 2 and 3 gives the first column and
    // row past its visible part.
    const int right = canvas.MeasureTextWidth("1") - 2, bottom = canvas.MeasureTextHeight("1") - 3;
    ASSERT_GT(right, 0);
    ASSERT_GT(bottom, 0);
    int cleared = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) {
            const Color p = canvas.ReadPixel(x, y);
            if (x >= right || y >= bottom) {
                ASSERT_EQ(p, White) << x << "," << y;
            } else {
                ASSERT_EQ(p & 0x00FFFFFFu, 0u) << x << "," << y;
                // Plain blending with a transparent back colour would leave these pixels white.
                // Finding some at 0 proves that the cell replaces what lies under it even in Blend
                // mode.
                if (p == 0) ++cleared;
            }
        }
    EXPECT_GT(cleared, 0);
}

// A cell drawn as pieces, in any cut, gives the pixels of the cell drawn whole; nothing outside
// the pieces changes.
TEST(Canvas, TextCellDrawnInPartsEqualsTheWholeCell) {
    auto font = FontHandle::Create("Arial Narrow", 20, 0);
    ASSERT_TRUE(font) << font.Error();
    auto whole = CreateRasterImage(50, 30, PixelFormat::Rgba8888);
    auto pieces = CreateRasterImage(50, 30, PixelFormat::Rgba8888);
    ASSERT_TRUE(whole && pieces);
    const Color front = MakeColor(10, 20, 30), back = MakeColor(200, 190, 180, 128);
    {
        // The inner block ends this canvas before the next one opens, because only one may be open
        // at a time.
        Canvas canvas;
        ASSERT_TRUE(canvas.BeginDrawing(whole.get()));
        canvas.SelectFont(*font);
        canvas.FillBox(0, 0, 50, 30, Red);
        canvas.DrawTextAt(-3, 2, "7A9", front, back);
    }
    Canvas canvas;
    ASSERT_TRUE(canvas.BeginDrawing(pieces.get()));
    canvas.SelectFont(*font);
    canvas.FillBox(0, 0, 50, 30, Red);
    const int w = canvas.MeasureTextWidth("7A9"), h = canvas.MeasureTextHeight("7A9");
    // The cell covers columns -3 to w - 4 and rows 2 to h + 1, and the five parts below tile it
    // exactly once. More than 8 columns keep their widths positive and put the small piece tested
    // at the end, columns 4 and 5, inside the cell.
    ASSERT_GT(w, 8);
    // An L of two pieces, a piece past the image's edge, and one of a single pixel.
    const IntRect parts[] = {{-3, 2, 5, h},
                             {2, 2, w - 5, 3},
                             {2, 5, w - 6, h - 3},
                             {w - 4, 5, 1, 1},
                             {w - 4, 6, 1, h - 4}};
    // Every call gets the origin and text of the whole cell; the part, in image coordinates, only
    // selects which of its pixels are stored.
    for (const IntRect& part : parts) canvas.DrawTextPart(-3, 2, "7A9", front, back, part);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 50; ++x)
            ASSERT_EQ(pieces->Row(y)[x], whole->Row(y)[x]) << x << "," << y;
    // Only a piece is drawn, not the rest of its cell.
    canvas.FillBox(0, 0, 50, 30, Red);
    canvas.DrawTextPart(-3, 2, "7A9", front, back, {4, 4, 2, 2});
    int changed = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 50; ++x)
            if (pieces->Row(y)[x] != Red) {
                ++changed;
                EXPECT_TRUE(x >= 4 && x < 6 && y >= 4 && y < 6) << x << "," << y;
            }
    // Neither the text colours nor their mixes equal the red backdrop, so all four pixels of the 2
    // x 2 piece must count as changed; fewer would mean a skipped pixel.
    EXPECT_EQ(changed, 4);
}

} // namespace
} // namespace cellweave
