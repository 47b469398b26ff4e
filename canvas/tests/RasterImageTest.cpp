// SPDX-License-Identifier: MIT
#include "canvas/RasterImage.h"

#include <gtest/gtest.h>

namespace cellweave {
namespace {

TEST(RasterImage, StartsAllZeroInBothDepths) {
    for (PixelFormat format : {PixelFormat::Rgbx8888, PixelFormat::Rgba8888}) {
        auto image = CreateRasterImage(25, 7, format);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->Format(), format);
        for (std::size_t i = 0; i < image->PixelCount(); ++i) ASSERT_EQ(image->Pixels()[i], 0u);
    }
}

TEST(RasterImage, RefusesSizesItCannotHold) {
    EXPECT_FALSE(CreateRasterImage(0, 10, PixelFormat::Rgba8888));
    EXPECT_FALSE(CreateRasterImage(10, -1, PixelFormat::Rgba8888));
    EXPECT_FALSE(CreateRasterImage(10, 10, static_cast<PixelFormat>(16)));        // no such format
    EXPECT_FALSE(CreateRasterImage(2'000'000, 2'000'000, PixelFormat::Rgba8888)); // 16 TB
    EXPECT_FALSE(CreateRasterImage(3'000'000'000LL, 1, PixelFormat::Rgba8888)); // wider than an int
    EXPECT_FALSE(CreateRasterImage(2'147'483'647, 2'147'483'647,
                                   PixelFormat::Rgba8888)); // bytes overflow 64 bits
}

TEST(RasterImage, LargeImageIsCreatedAndReleasedWithoutTouchingItAll) {
    auto image = CreateRasterImage(20000, 20000, PixelFormat::Rgba8888);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->ByteCount(), 1'600'000'000u);
    // First and last pixels are there and zero.
    EXPECT_EQ(image->Row(0)[0], 0u);
    EXPECT_EQ(image->Row(19999)[19999], 0u);
    image->Row(19999)[19999] = 7;
    EXPECT_EQ(image->Row(19999)[19999], 7u);
}

TEST(RasterImage, CopyRegionKeepsDepthAndZeroesWhatLiesOutside) {
    auto source = CreateRasterImage(4, 3, PixelFormat::Rgba8888);
    ASSERT_TRUE(source);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) source->Row(y)[x] = MakeColor(x, y, 9, 100 + x);
    auto copy = CopyImageRegion(*source, 2, 1, 3, 3);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->Format(), PixelFormat::Rgba8888);
    EXPECT_EQ(copy->Width(), 3);
    EXPECT_EQ(copy->Height(), 3);
    EXPECT_EQ(copy->Row(0)[0], MakeColor(2, 1, 9, 102));
    EXPECT_EQ(copy->Row(1)[1], MakeColor(3, 2, 9, 103));
    EXPECT_EQ(copy->Row(0)[2], 0u); // x 4 lies outside the source
    EXPECT_EQ(copy->Row(2)[0], 0u); // y 3 lies outside
    auto far = CopyImageRegion(*source, -2'000'000'000, 2'000'000'000, 2, 2);
    ASSERT_TRUE(far);
    EXPECT_EQ(far->Row(1)[1], 0u);
}

TEST(RasterImage, CopyRegionOverTheLeftAndTopEdges) {
    auto source = CreateRasterImage(3, 2, PixelFormat::Rgbx8888);
    ASSERT_TRUE(source);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) source->Row(y)[x] = MakeColor(10 + x, 20 + y, 30, 0);
    auto copy = CopyImageRegion(*source, -1, -2, 3, 3);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->Format(), PixelFormat::Rgbx8888);
    // Rows -2 and -1 and column -1 lie outside; the copy's (1, 2) is the source's (0, 0).
    const Color expected[3][3] = {
        {0, 0, 0},
        {0, 0, 0},
        {0, MakeColor(10, 20, 30, 0), MakeColor(11, 20, 30, 0)},
    };
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(copy->Row(y)[x], expected[y][x]) << x << "," << y;
}

TEST(RasterImage, CropInPlaceMatchesCopyRegion) {
    // Large enough to live in a mapping of its own, so the tail is handed back too.
    auto image = CreateRasterImage(700, 600, PixelFormat::Rgba8888);
    ASSERT_TRUE(image);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 700; ++x) image->Row(y)[x] = static_cast<Color>(y * 700 + x);
    auto expected = CopyImageRegion(*image, 88, 88, 523, 401);
    ASSERT_TRUE(expected);
    image->CropInPlace(88, 88, 523, 401);
    ASSERT_EQ(image->Width(), 523);
    ASSERT_EQ(image->Height(), 401);
    for (std::size_t i = 0; i < image->PixelCount(); ++i)
        ASSERT_EQ(image->Pixels()[i], expected->Pixels()[i]) << i;
}

TEST(RasterImageDeathTest, RowsAndCropsOutsideTheImageBreakTheContract) {
    if (!AssertsActive) GTEST_SKIP() << "contract checks are compiled out of this build";
    auto image = CreateRasterImage(4, 3, PixelFormat::Rgba8888);
    ASSERT_TRUE(image);
    EXPECT_DEATH((void)image->Row(3), "contract broken");
    EXPECT_DEATH((void)image->Row(-1), "contract broken");
    EXPECT_DEATH(image->CropInPlace(1, 0, 4, 3), "contract broken");
    EXPECT_DEATH(image->CropInPlace(0, 1, 4, 3), "contract broken");
    EXPECT_DEATH(image->CropInPlace(-1, 0, 2, 2), "contract broken");
    // The edges themselves are inside.
    EXPECT_NE(image->Row(2), nullptr);
    image->CropInPlace(1, 1, 3, 2);
    EXPECT_EQ(image->Width(), 3);
}

} // namespace
} // namespace cellweave
