// SPDX-License-Identifier: MIT
#include "render/AALine_p.h"

#include <gtest/gtest.h>

#include <memory>

namespace cellweave {
namespace {

const Color White = MakeColor(255, 255, 255);
const Color Black = MakeColor(0, 0, 0);

std::unique_ptr<RasterImage> WhiteImage(int width, int height) {
    auto image = CreateRasterImage(width, height, PixelFormat::Rgba8888);
    for (std::size_t i = 0; i < image->PixelCount(); ++i) image->Pixels()[i] = White;
    return image;
}

Color Grey(unsigned v) {
    return MakeColor(v, v, v);
}

TEST(AALine, ShallowLineTintsBothNeighbours) {
    // Either order of the end points gives the same pixels.
    for (bool reversed : {false, true}) {
        auto image = WhiteImage(5, 3);
        Canvas canvas;
        ASSERT_TRUE(canvas.BeginDrawing(image.get()));
        if (reversed)
            DrawAALine(canvas, 3, 1, 0, 0, Black);
        else
            DrawAALine(canvas, 0, 0, 3, 1, Black);
        const Color expected[3][5] = {
            {Black, Grey(212), Grey(233), White, White},
            {White, Grey(233), Grey(212), Black, White},
            {White, White, White, White, White},
        };
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(canvas.ReadPixel(x, y), expected[y][x])
                    << "reversed " << reversed << " at " << x << "," << y;
    }
}

TEST(AALine, DiagonalIsSteppedAlongY) {
    auto image = WhiteImage(6, 6);
    Canvas canvas;
    ASSERT_TRUE(canvas.BeginDrawing(image.get()));
    DrawAALine(canvas, 0, 0, 4, 4, Black);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            const Color want = (x == y && (x == 0 || x == 4)) ? Black
                               : (x == y && x < 4)            ? Grey(191)
                                                              : White;
            EXPECT_EQ(canvas.ReadPixel(x, y), want) << x << "," << y;
        }
    // Over a plain black line of the same slope nothing changes.
    canvas.DrawLine(0, 0, 5, 5, Black);
    DrawAALine(canvas, 0, 0, 4, 4, Black);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(canvas.ReadPixel(i, i), Black);
    EXPECT_EQ(canvas.ReadPixel(1, 0), White);
}

TEST(AALine, EndPointOutsideDrawsNothing) {
    auto image = WhiteImage(4, 4);
    Canvas canvas;
    ASSERT_TRUE(canvas.BeginDrawing(image.get()));
    DrawAALine(canvas, 0, 0, 4, 2, Black); // x = CanvasWidth
    DrawAALine(canvas, 1, 1, 2, -1, Black);
    for (std::size_t i = 0; i < image->PixelCount(); ++i) EXPECT_EQ(image->Pixels()[i], White) << i;
}

TEST(AALine, SecondPassMovesNeighboursAgain) {
    auto image = WhiteImage(5, 3);
    Canvas canvas;
    ASSERT_TRUE(canvas.BeginDrawing(image.get()));
    DrawAALine(canvas, 0, 0, 3, 1, Black);
    DrawAALine(canvas, 0, 0, 3, 1, Black);
    // 212 and 233 move another quarter: (64 * 70 + 191 * 212) / 255 with the weights again.
    EXPECT_LT(RedOf(canvas.ReadPixel(1, 0)), 212u);
    EXPECT_LT(RedOf(canvas.ReadPixel(2, 0)), 233u);
    EXPECT_EQ(canvas.ReadPixel(0, 0), Black);
}

TEST(AALine, TransparentBackgroundGetsAlpha64) {
    auto image = CreateRasterImage(5, 3, PixelFormat::Rgba8888);
    Canvas canvas;
    ASSERT_TRUE(canvas.BeginDrawing(image.get()));
    DrawAALine(canvas, 0, 0, 3, 1, Black);
    EXPECT_EQ(canvas.ReadPixel(0, 0), Black);
    EXPECT_EQ(AlphaOf(canvas.ReadPixel(1, 0)), 64u);
    EXPECT_EQ(AlphaOf(canvas.ReadPixel(2, 0)), 111u); // in the blocks of both steps
    // A weight-0 neighbour becomes its own colour, black for a fresh pixel, at alpha 64.
    EXPECT_EQ(canvas.ReadPixel(3, 0), MakeColor(0, 0, 0, 64));
    EXPECT_EQ(canvas.ReadPixel(4, 2), 0u);
}

TEST(AALine, AxisLineAlongTheEdgeStaysInside) {
    // The 2 x 2 block of a vertical line on the last column reaches one past it: skipped.
    auto image = WhiteImage(3, 5);
    Canvas canvas;
    ASSERT_TRUE(canvas.BeginDrawing(image.get()));
    DrawAALine(canvas, 2, 0, 2, 4, Black);
    EXPECT_EQ(canvas.ReadPixel(2, 2), Grey(191));
    EXPECT_EQ(canvas.ReadPixel(1, 2), White);
}

} // namespace
} // namespace cellweave
