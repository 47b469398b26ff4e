// SPDX-License-Identifier: MIT
#include "export/PictureUnderlay.h"

#include <gtest/gtest.h>

namespace cellweave {
namespace {

// Flat sides up, side 44: the grid is 66 x columns + 23 wide and 76 x rows + 39 high (the default
// 10 x 10 grid is 683 x 799). Points up, side 44: 76 x columns + 39 wide, 66 x rows + 23 high.
TEST(MapOverlay, FitGivesTheFewestHexesThatReachTheFarEdges) {
    const struct {
        cellweave::Orientation orientation;
        std::int64_t width, height, offsetX, offsetY;
        std::int32_t columns, rows;
    } cases[] = {
        {Orientation::Vertical, 1, 1, 0, 0, 1, 1},
        {Orientation::Vertical, 89, 115, 0, 0, 1, 1},
        {Orientation::Vertical, 90, 116, 0, 0, 2, 2},
        {Orientation::Vertical, 683, 799, 0, 0, 10, 10},
        {Orientation::Vertical, 684, 800, 0, 0, 11, 11},
        // Left of and above the picture, the grid must reach further.
        {Orientation::Vertical, 673, 789, -10, -10, 10, 10},
        {Orientation::Vertical, 674, 790, -10, -10, 11, 11},
        // Inside it, less far; past its edges, one hex is enough.
        {Orientation::Vertical, 693, 809, 10, 10, 10, 10},
        {Orientation::Vertical, 694, 810, 10, 10, 11, 11},
        {Orientation::Vertical, 683, 799, 700, 900, 1, 1},
        {Orientation::Horizontal, 267, 155, 0, 0, 3, 2},
        {Orientation::Horizontal, 268, 156, 0, 0, 4, 3},
        // Counts past what --columns and --rows take.
        {Orientation::Vertical, 66 * 5000 + 23, 76 * 3000 + 40, 0, 0, 5000, 3001},
    };
    for (const auto& c : cases) {
        GridSettings settings;
        settings.Orientation = c.orientation;
        const FitCounts got =
            FitGridToPicture(*HexLayout::Create(settings), c.width, c.height, c.offsetX, c.offsetY);
        EXPECT_EQ(got.HexesPerRow, c.columns)
            << c.width << " x " << c.height << " at " << c.offsetX << "," << c.offsetY;
        EXPECT_EQ(got.HexesPerColumn, c.rows)
            << c.width << " x " << c.height << " at " << c.offsetX << "," << c.offsetY;
    }
    EXPECT_EQ(FitText({23, 17}), "fit: 23 hexes per row, 17 per column");
}

} // namespace
} // namespace cellweave
