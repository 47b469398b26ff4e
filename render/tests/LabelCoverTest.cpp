// SPDX-License-Identifier: MIT
#include "render/LabelCover_p.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

using namespace cellweave;

namespace {

// The index of the last cell over each pixel (-1 for none), painted cell by cell in order.
std::vector<int> LastCellOver(const std::vector<IntRect>& cells, const IntRect& image) {
    std::vector<int> owner(static_cast<std::size_t>(image.Width * image.Height), -1);
    for (std::size_t k = 0; k < cells.size(); ++k) {
        const IntRect box = cells[k].Intersected(image);
        for (std::int64_t y = box.Y; y < box.Bottom(); ++y)
            for (std::int64_t x = box.X; x < box.Right(); ++x)
                owner[static_cast<std::size_t>((y - image.Y) * image.Width + (x - image.X))] =
                    static_cast<int>(k);
    }
    return owner;
}

// Every pixel is in exactly the visible part of the cell drawn last over it, and in no other.
void ExpectPartsMatchPainting(const std::vector<IntRect>& cells, const IntRect& image) {
    const VisibleCellParts visible(cells, image);
    std::vector<int> got(static_cast<std::size_t>(image.Width * image.Height), -1);
    for (std::size_t k = 0; k < cells.size(); ++k) {
        for (const IntRect& part : visible.PartsOf(k)) {
            ASSERT_EQ(part.Intersected(image), part) << "cell " << k << " leaves the image";
            ASSERT_EQ(part.Intersected(cells[k]), part) << "cell " << k << " grew";
            for (std::int64_t y = part.Y; y < part.Bottom(); ++y) {
                for (std::int64_t x = part.X; x < part.Right(); ++x) {
                    int& pixel =
                        got[static_cast<std::size_t>((y - image.Y) * image.Width + (x - image.X))];
                    ASSERT_EQ(pixel, -1) << "pixel " << x << "," << y << " in two parts";
                    pixel = static_cast<int>(k);
                }
            }
        }
    }
    EXPECT_EQ(got, LastCellOver(cells, image));
}

TEST(VisibleCellParts, EveryPixelBelongsToTheCellDrawnLastOverIt) {
    std::mt19937 random(20261216);
    for (int round = 0; round < 200; ++round) {
        const IntRect image{round % 3 - 1, round % 5 - 2, 17 + round % 13, 11 + round % 7};
        std::uniform_int_distribution<int> position(-8, 30), size(0, 14);
        std::vector<IntRect> cells(static_cast<std::size_t>(1 + round % 40));
        for (IntRect& cell : cells)
            cell = {position(random), position(random), size(random), size(random)};
        SCOPED_TRACE(round);
        ExpectPartsMatchPainting(cells, image);
    }
}

TEST(VisibleCellParts, LatticeOfOverlappingCellsLeavesEachItsUncoveredCorner) {
    // Cells three times their pitch, as labels much larger than their hexes: each later cell
    // lies right of or below the earlier ones, so all but the last keep an L of visible pixels.
    std::vector<IntRect> cells;
    for (int row = 0; row < 6; ++row)
        for (int col = 0; col < 6; ++col) cells.push_back({col * 4, row * 3, 12, 9});
    const IntRect image{0, 0, 30, 24};
    ExpectPartsMatchPainting(cells, image);
    const VisibleCellParts visible(cells, image);
    EXPECT_EQ(visible.PartsOf(0), (std::vector<IntRect>{{0, 0, 4, 3}}));
    EXPECT_EQ(visible.PartsOf(cells.size() - 1), (std::vector<IntRect>{{20, 15, 10, 9}}));
}

TEST(VisibleCellParts, IdenticalCellsShowOnlyTheLast) {
    const std::vector<IntRect> cells(5, IntRect{2, 3, 6, 4});
    const VisibleCellParts visible(cells, {0, 0, 10, 10});
    for (std::size_t k = 0; k + 1 < cells.size(); ++k) EXPECT_TRUE(visible.PartsOf(k).empty());
    EXPECT_EQ(visible.PartsOf(4), (std::vector<IntRect>{{2, 3, 6, 4}}));
}

TEST(CellsOverdrawImage, OnlyWhenTheCellsWriteTheImageMoreThanTwice) {
    const IntRect image{0, 0, 10, 10};
    EXPECT_FALSE(CellsOverdrawImage({{0, 0, 10, 10}, {0, 0, 10, 10}}, image));
    EXPECT_TRUE(CellsOverdrawImage({{0, 0, 10, 10}, {0, 0, 10, 10}, {5, 5, 1, 1}}, image));
    // What lies outside the image is not written.
    EXPECT_FALSE(CellsOverdrawImage({{-50, -50, 100, 100}, {20, 0, 100, 100}}, image));
}

} // namespace
