// SPDX-License-Identifier: MIT
#include "canvas/Canvas.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace cellweave {
namespace {

using Drawing = std::function<void(Canvas&)>;

const Color Red = MakeColor(255, 0, 0);
// The alpha of 100 matters: where drawing blends, a pixel stored twice or skipped ends up with
// another value, which an opaque colour would hide.
const Color SeeThroughBlue = MakeColor(0, 40, 230, 100);
const Color Green = MakeColor(0, 200, 0);

// Makes the reference image: the canvas gets no window, so image and canvas coordinates agree. A
// failed allocation or start gives null, which callers must check before use. The local canvas is
// destroyed before the caller receives the image, so drawing is over by then.
std::unique_ptr<RasterImage> DrawWhole(int width, int height, const Drawing& draw) {
    auto image = CreateRasterImage(width, height, PixelFormat::Rgba8888);
    if (!image) return nullptr;
    Canvas canvas;
    if (!canvas.BeginDrawing(image.get())) return nullptr;
    draw(canvas);
    return image;
}

// The pixels the window shows of the whole drawing: 0 where the window reaches past the canvas.
Color Expected(const RasterImage& whole, const IntRect& window, int x, int y) {
    // Adds in 64 bits and narrows to int only after the bounds check has passed. For window (-2,
    // -3, 6, 6), image pixel (1, 2) is canvas (-1, -1) and must be 0, while pixel (2, 3) is canvas
    // (0, 0).
    const std::int64_t cx = window.X + x, cy = window.Y + y;
    if (!whole.Bounds().Contains(cx, cy)) return 0;
    return whole.Row(static_cast<int>(cy))[cx];
}

// Draws through the window and reports the first pixels that differ from the whole drawing.
void ExpectWindowMatches(const RasterImage& whole, const IntRect& window, const Drawing& draw,
                         const std::string& what) {
    // The image has the size of the window, not of the canvas. A failed ASSERT below leaves only
    // this helper, so the caller's loop still goes on to its next window.
    auto image = CreateRasterImage(window.Width, window.Height, PixelFormat::Rgba8888);
    ASSERT_TRUE(image);
    Canvas canvas;
    // The braces hold the canvas position of the image's top left pixel, then the size of the
    // whole canvas. Window (3, 2, 5, 4) of a 13 x 11 canvas thus passes {3, 2, 13, 11} with a 5 x
    // 4 image.
    ASSERT_TRUE(
        canvas.BeginDrawing(image.get(), {static_cast<int>(window.X), static_cast<int>(window.Y),
                                          whole.Width(), whole.Height()}));
    // Drawing code must see the size of the full canvas, or a shape laid out from it would change
    // with the window.
    EXPECT_EQ(canvas.CanvasWidth(), whole.Width());
    EXPECT_EQ(canvas.CanvasHeight(), whole.Height());
    draw(canvas);
    canvas.EndDrawing();
    int wrong = 0;
    // Both loops test the count, so a badly wrong window reports four pixels and not thousands.
    for (int y = 0; y < image->Height() && wrong < 4; ++y)
        for (int x = 0; x < image->Width() && wrong < 4; ++x) {
            const Color expected = Expected(whole, window, x, y);
            if (image->Row(y)[x] == expected) continue;
            ++wrong;
            // The switch to hex comes after the coordinates, so they print in decimal and both
            // colours in hex.
            ADD_FAILURE() << what << ", window (" << window.X << ", " << window.Y << ", "
                          << window.Width << ", " << window.Height << ") at " << x << "," << y
                          << ": 0x" << std::hex << image->Row(y)[x] << ", expected 0x" << expected;
        }
}

// The same function runs once for the reference and once more for each window, so it must draw the
// same thing on each call and keep no state between calls.
struct DrawingCase {
    const char* name;
    Drawing draw;
};

std::vector<DrawingCase> Drawings() {
    return {
        {"box", [](Canvas& c) { c.FillBox(2, 1, 7, 6, Red); }},
        {"see-through box over a box",
         [](Canvas& c) {
             c.FillBox(0, 0, 13, 11, Green);
             // Covers a negative width over a filled background. The test asks only that both runs
             // agree on the columns this gives.
             c.FillBox(3, 2, -3, 8, SeeThroughBlue);
         }},
        {"shallow line", [](Canvas& c) { c.DrawLine(1, 2, 11, 4, Red); }},
        {"steep line upward", [](Canvas& c) { c.DrawLine(9, 10, -3, -10, Red); }},
        {"line clipped at two edges", [](Canvas& c) { c.DrawLine(-4, 7, 20, -9, Red); }},
        {"huge clamped line", [](Canvas& c) { c.DrawLine(-100000, -50000, 100006, 50006, Red); }},
        {"segment far outside the clamp",
         [](Canvas& c) { c.DrawSegment(-3000000000LL, -10, 3000000000LL, 20, Red); }},
        {"straight segments",
         [](Canvas& c) {
             c.DrawSegment(2, 0, 2, 10, Red);
             c.DrawSegment(-5, 4, 50, 4, Green);
         }},
        {"pixels",
         [](Canvas& c) {
             c.PlotPixel(0, 0, Red);
             // (12, 10) is the last pixel of the 13 x 11 canvas. The plots at columns -1 and 13
             // lie just outside it, where a missing clip could store into a neighbouring row.
             c.PlotPixel(12, 10, Green);
             c.PlotPixel(5, 6, SeeThroughBlue);
             c.PlotPixel(-1, 3, Red);
             c.PlotPixel(13, 3, Red);
         }},
        {"see-through lines crossing twice",
         [](Canvas& c) {
             // The extents count the start pixel, so these lines run from (0, 0) to (12, 10), from
             // (12, 0) to (0, 10) and along row 5. They meet at (6, 5), where the result depends
             // on each line being blended exactly once.
             c.DrawLine(0, 0, 13, 11, SeeThroughBlue);
             c.DrawLine(12, 0, -13, 11, SeeThroughBlue);
             c.DrawLine(0, 5, 13, 1, SeeThroughBlue);
         }},
    };
}

// Windows of a 13 x 11 canvas: one of every row, one that cuts the shapes, one at each edge and
// ones that reach past the canvas.
std::vector<IntRect> Windows() {
    // Two of these show nothing of the canvas: (20, 3, 4, 4) lies right of it and (4, -9, 3, 3)
    // above it, so every pixel must stay 0. (-4, 4, 21, 1) is a single row that sticks out on both
    // sides.
    std::vector<IntRect> windows = {
        {0, 0, 13, 11}, {3, 2, 5, 4},   {0, 0, 2, 11}, {11, 0, 2, 11}, {0, 0, 13, 2},
        {0, 9, 13, 2},  {-2, -3, 6, 6}, {10, 8, 6, 6}, {-4, 4, 21, 1}, {6, -2, 1, 15},
        {12, 10, 1, 1}, {0, 0, 1, 1},   {20, 3, 4, 4}, {4, -9, 3, 3},
    };
    for (int y = 0; y < 11; ++y) windows.push_back({0, y, 13, 1});
    return windows;
}

TEST(CanvasWindow, EveryPrimitiveStoresTheSamePixelsThroughAWindow) {
    for (const DrawingCase& c : Drawings()) {
        // One reference serves all windows of a drawing, since only the window changes between the
        // runs.
        auto whole = DrawWhole(13, 11, c.draw);
        ASSERT_TRUE(whole);
        for (const IntRect& window : Windows()) ExpectWindowMatches(*whole, window, c.draw, c.name);
    }
}

TEST(CanvasWindow, TextCellsAreCutByTheWindowLikeByTheCanvas) {
    auto font = FontHandle::Create("Arial Narrow", 8, 0, 96);
    ASSERT_TRUE(font) << font.Error();
    // Captures the font by reference, so the font must outlive each call. Every run has a new
    // canvas, which is why the font is selected inside the drawing.
    const Drawing draw = [&](Canvas& c) {
        c.SelectFont(*font);
        // Covers the whole canvas first, so the half transparent text background has a colour to
        // blend with and no untouched zero pixel can pass for black text in the count below.
        c.FillBox(0, 0, 30, 16, Green);
        c.DrawTextAt(3, 2, "0407", MakeColor(0, 0, 0), MakeColor(255, 255, 255, 128));
        c.DrawTextAt(20, 9, "12", Red, Transparent); // hangs over the right and bottom edges
        c.DrawTextAt(-4, -3, "8", Red, MakeColor(1, 2, 3));
    };
    auto whole = DrawWhole(30, 16, draw);
    ASSERT_TRUE(whole);
    int ink = 0;
    for (std::size_t i = 0; i < whole->PixelCount(); ++i)
        if ((whole->Pixels()[i] & 0xFFFFFFu) == 0) ++ink;
    ASSERT_GT(ink, 0) << "the text drew nothing, so the comparison would prove nothing";
    const IntRect windows[] = {{0, 0, 30, 16}, {4, 3, 5, 4},  {0, 5, 30, 1},  {25, 12, 9, 9},
                               {-3, -3, 5, 5}, {0, 0, 2, 16}, {28, 0, 2, 16}, {0, 15, 30, 1}};
    for (const IntRect& window : windows) ExpectWindowMatches(*whole, window, draw, "text");
    // A window of one row cuts each glyph at every height in turn, which the few larger windows do
    // not.
    for (int y = 0; y < 16; ++y) ExpectWindowMatches(*whole, {0, y, 30, 1}, draw, "text row");
}

// Long lines in every direction, drawn row by row: a band starts its walk part-way along a line
// and must land on the same pixels as the walk from the line's start.
TEST(CanvasWindow, LongLinesThroughOneRowWindowsAndBands) {
    constexpr int W = 157, H = 97;
    std::vector<std::array<int, 4>> lines;
    // A fixed seed and unsigned wraparound give the same lines on every run, so a failure can be
    // repeated.
    std::uint32_t state = 12345;
    auto next = [&](int range) {
        state = state * 1103515245u + 12345u;
        // Drops the low eight bits, which repeat after short periods in a generator of this kind.
        // The result lies in 0 to range - 1.
        return static_cast<int>((state >> 8) % static_cast<std::uint32_t>(range));
    };
    // Ends may lie up to 30 pixels outside: next(217) - 30 gives columns -30 to 186 on a canvas
    // whose last column is 156. Values in braces are evaluated left to right, so the order of the
    // draws is fixed too.
    for (int i = 0; i < 60; ++i)
        lines.push_back(
            {next(W + 60) - 30, next(H + 60) - 30, next(W + 60) - 30, next(H + 60) - 30});
    lines.push_back({0, 0, W - 1, 1}); // one minor step over the whole width
    lines.push_back({W - 1, 0, 0, H - 1});
    lines.push_back({0, H - 1, W - 1, H - 2});
    const Drawing draw = [&](Canvas& c) {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const auto& l = lines[i];
            const Color color = MakeColor(static_cast<unsigned>(i * 37), 90, 200, 90);
            c.DrawSegment(l[0], l[1], l[2], l[3], color);
            // DrawLine takes signed extents that include the start pixel. With +1 a line going
            // right ends in the segment's column, and with -1 a line going up ends in its row; in
            // other directions the end shifts, which adds more slopes.
            c.DrawLine(l[0], l[1], l[2] - l[0] + 1, l[3] - l[1] - 1, color);
        }
    };
    auto whole = DrawWhole(W, H, draw);
    ASSERT_TRUE(whole);
    for (int y = 0; y < H; ++y) ExpectWindowMatches(*whole, {0, y, W, 1}, draw, "row window");
    // The last window starts at x = 156, so it holds one canvas column and two beyond the edge.
    for (int x = 0; x < W; x += 13) ExpectWindowMatches(*whole, {x, 0, 3, H}, draw, "columns");

    // The same through RestrictRows on a whole image, in bands of 1 and of 7 rows.
    for (int height : {1, 7}) {
        auto banded = CreateRasterImage(W, H, PixelFormat::Rgba8888);
        ASSERT_TRUE(banded);
        // Each band has its own canvas on the same image, so starting to draw must keep what
        // earlier bands stored. The end row is exclusive; with 7 rows the last band is 91 to 98,
        // past the final row 96.
        for (int top = 0; top < H; top += height) {
            Canvas canvas;
            ASSERT_TRUE(canvas.BeginDrawing(banded.get()));
            canvas.RestrictRows(top, top + height);
            draw(canvas);
        }
        for (std::size_t i = 0; i < whole->PixelCount(); ++i)
            ASSERT_EQ(banded->Pixels()[i], whole->Pixels()[i])
                << "bands of " << height << ", pixel " << i;
    }
}

TEST(CanvasWindow, ReadPixelSeesOnlyTheStoredPixels) {
    auto image = CreateRasterImage(4, 3, PixelFormat::Rgba8888);
    ASSERT_TRUE(image);
    Canvas canvas;
    // The 4 x 3 image stores canvas columns 10 to 13 and rows 5 to 7. ReadPixel takes canvas
    // coordinates, so (10, 8) below is on the 20 x 9 canvas yet reads as 0.
    ASSERT_TRUE(canvas.BeginDrawing(image.get(), {10, 5, 20, 9}));
    canvas.FillBox(0, 0, 20, 9, Red);
    EXPECT_EQ(canvas.ReadPixel(10, 5), Red);
    EXPECT_EQ(canvas.ReadPixel(13, 7), Red);
    EXPECT_EQ(canvas.ReadPixel(9, 5), 0u);
    EXPECT_EQ(canvas.ReadPixel(14, 5), 0u);
    EXPECT_EQ(canvas.ReadPixel(10, 8), 0u);
    canvas.RestrictRows(6, 7);
    EXPECT_EQ(canvas.ReadPixel(11, 5), 0u) << "a row outside the band may belong to another thread";
    EXPECT_EQ(canvas.ReadPixel(11, 6), Red);
    canvas.EndDrawing();
    // The band limits what can be read but leaves stored pixels alone, so the image is still red
    // in all rows.
    for (std::size_t i = 0; i < image->PixelCount(); ++i) EXPECT_EQ(image->Pixels()[i], Red);
}

TEST(CanvasWindow, AWindowNeedsACanvasWithPixels) {
    auto image = CreateRasterImage(2, 2, PixelFormat::Rgba8888);
    ASSERT_TRUE(image);
    Canvas canvas;
    EXPECT_FALSE(canvas.BeginDrawing(image.get(), {0, 0, 0, 5}));
    EXPECT_FALSE(canvas.BeginDrawing(image.get(), {0, 0, 5, -1}));
    EXPECT_FALSE(canvas.BeginDrawing(nullptr, {0, 0, 5, 5}));
    // A canvas larger than the image is the normal case, and the three refused calls must not keep
    // this canvas from starting.
    EXPECT_TRUE(canvas.BeginDrawing(image.get(), {0, 0, 5, 5}));
}

TEST(CanvasWindow, FloodFillStopsAtTheWindow) {
    // Canvas 10 x 6, window (3, 1, 4, 3): the whole window is one empty area.
    auto image = CreateRasterImage(4, 3, PixelFormat::Rgba8888);
    ASSERT_TRUE(image);
    Canvas canvas;
    ASSERT_TRUE(canvas.BeginDrawing(image.get(), {3, 1, 10, 6}));
    canvas.SetDrawMode(DrawMode::Replace);
    // The wall fills image column 2 in all three window rows. On the full canvas a fill could go
    // round it through row 0 or row 4, so the empty column behind it shows that the fill keeps to
    // the window.
    canvas.DrawLine(5, 1, 1, 3, Red); // a wall at canvas column 5
    // The seed is in canvas coordinates and falls on image pixel (0, 1), left of the wall.
    canvas.FloodFill(3, 2, Green);
    canvas.FloodFill(0, 0, Green); // outside the window: nothing
    canvas.EndDrawing();
    const char* expected[] = {"ggr.", "ggr.", "ggr."};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            const Color want = expected[y][x] == 'g' ? Green : expected[y][x] == 'r' ? Red : 0;
            EXPECT_EQ(image->Row(y)[x], want) << x << "," << y;
        }
}

// A slanted line that only touches a corner of the canvas is clipped to that one pixel, which
// is drawn (a walk of no steps), in a band or not.
TEST(CanvasWindow, SlantedLineClippedToOneCornerPixel) {
    // 0 draws to the whole image; 1 limits drawing to rows 0 to 2, which leaves out both corners
    // in row 9 but keeps (0, 0).
    for (const int band : {0, 1}) {
        auto image = CreateRasterImage(10, 10, PixelFormat::Rgba8888);
        ASSERT_TRUE(image);
        Canvas canvas;
        ASSERT_TRUE(canvas.BeginDrawing(image.get()));
        if (band == 1) canvas.RestrictRows(0, 3);
        const Color ink = MakeColor(200, 10, 10);
        canvas.DrawLine(-3, 3, 4, -4, ink);    // (-3, 3) to (0, 0)
        canvas.DrawSegment(12, 6, 9, 9, ink);  // (12, 6) to (9, 9): (9, 9) only
        canvas.DrawSegment(-3, 12, 0, 9, ink); // (-3, 12) to (0, 9): (0, 9) only
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) {
                const bool corner =
                    (x == 0 && y == 0) || (band == 0 && ((x == 9 && y == 9) || (x == 0 && y == 9)));
                EXPECT_EQ(image->Row(y)[x], corner ? ink : Transparent)
                    << "band " << band << " at " << x << "," << y;
            }
    }
}

} // namespace
} // namespace cellweave
