// SPDX-License-Identifier: MIT
#include "canvas/IntRect.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>

namespace cellweave {

std::ostream& operator<<(std::ostream& out, const IntRect& r) {
    return out << "{" << r.X << ", " << r.Y << ", " << r.Width << " x " << r.Height << "}";
}

namespace {

constexpr std::int64_t IntMax = std::numeric_limits<int>::max();
constexpr std::int64_t IntMin = std::numeric_limits<int>::min();

TEST(IntRect, IntersectionKeepsThePixelsBothHold) {
    const IntRect image{0, 0, 6, 4};
    struct Case {
        const char* name;
        IntRect rect;
        IntRect expected;
    };
    const Case cases[] = {
        {"inside", {1, 1, 2, 2}, {1, 1, 2, 2}},
        {"the image itself", {0, 0, 6, 4}, {0, 0, 6, 4}},
        {"over the left edge", {-2, 1, 3, 1}, {0, 1, 1, 1}},
        {"over the right edge", {5, 1, 3, 1}, {5, 1, 1, 1}},
        {"over the top edge", {1, -3, 1, 4}, {1, 0, 1, 1}},
        {"over the bottom edge", {1, 3, 1, 9}, {1, 3, 1, 1}},
        {"over every edge", {-1, -1, 8, 6}, {0, 0, 6, 4}},
        {"touching the right edge from outside", {6, 0, 2, 2}, {6, 0, 0, 2}},
        {"touching the bottom edge from outside", {0, 4, 2, 2}, {0, 4, 2, 0}},
        {"far left", {-10, 0, 3, 3}, {0, 0, 0, 3}},
        {"negative size", {3, 1, -2, 1}, {3, 1, 0, 1}},
        {"int-sized far away", {IntMax, IntMax, IntMax, IntMax}, {IntMax, IntMax, 0, 0}},
        {"int-sized across", {IntMin, IntMin, IntMax, IntMax}, {0, 0, 0, 0}},
        {"wider than any int", {IntMin, 2, 2 * IntMax + 10, 1}, {0, 2, 6, 1}},
    };
    for (const Case& c : cases) {
        const IntRect got = c.rect.Intersected(image);
        EXPECT_EQ(got, c.expected) << c.name << ": " << c.rect;
        EXPECT_EQ(got.IsEmpty(), c.expected.Width == 0 || c.expected.Height == 0) << c.name;
        EXPECT_EQ(image.Intersected(c.rect), got) << c.name << " the other way round";
    }
}

TEST(IntRect, SignedSizesCountBackFromTheCorner) {
    struct Case {
        const char* name;
        std::int64_t x, y, width, height;
        IntRect expected;
    };
    const Case cases[] = {
        {"positive", 10, 10, 3, 2, {10, 10, 3, 2}},
        {"negative width", 10, 10, -3, 2, {7, 10, 3, 2}},
        {"negative height", 10, 10, 3, -2, {10, 8, 3, 2}},
        {"zero", 4, 4, 0, 5, {4, 4, 0, 5}},
        {"most negative int", 1, 1, IntMin, IntMin, {1 + IntMin, 1 + IntMin, -IntMin, -IntMin}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IntRect::FromSignedSize(c.x, c.y, c.width, c.height), c.expected) << c.name;
    }
    EXPECT_EQ(IntRect::Spanning(5, 5, 8, 3), (IntRect{5, 3, 4, 3}));
    EXPECT_EQ(IntRect::Spanning(8, 3, 5, 5), (IntRect{5, 3, 4, 3}));
    EXPECT_EQ(IntRect::Spanning(2, 2, 2, 2), (IntRect{2, 2, 1, 1}));
}

TEST(IntRect, ContainsItsOwnPixelsOnly) {
    const IntRect r{2, 1, 3, 2};
    EXPECT_TRUE(r.Contains(2, 1));
    EXPECT_TRUE(r.Contains(4, 2));
    EXPECT_FALSE(r.Contains(5, 1));
    EXPECT_FALSE(r.Contains(1, 1));
    EXPECT_FALSE(r.Contains(2, 0));
    EXPECT_FALSE(r.Contains(2, 3));
    EXPECT_FALSE((IntRect{0, 0, 0, 5}).Contains(0, 0));
}

} // namespace
} // namespace cellweave
