// SPDX-License-Identifier: MIT
#include "render/GridSettings.h"

#include <gtest/gtest.h>

namespace cellweave {
namespace {

TEST(GridSettings, DefaultsAreTheDocumentedValues) {
    const GridSettings& d = DefaultSettings;
    EXPECT_EQ(d.Orientation, Orientation::Vertical);
    EXPECT_EQ(static_cast<int>(d.Orientation), 1);
    EXPECT_EQ(d.HexSide, 44);
    EXPECT_EQ(d.HexesPerRow, 10);
    EXPECT_EQ(d.HexesPerColumn, 10);
    EXPECT_TRUE(d.AntiAlias);
    EXPECT_FALSE(d.IndentFirst);
    EXPECT_FALSE(d.CenterMarkers);
    EXPECT_EQ(d.MarkerStyle, MarkerStyle::Dots);
    EXPECT_FALSE(d.Sideless);
    EXPECT_EQ(d.StubSize, 10);
    EXPECT_EQ(d.LineThickness, 1);
    EXPECT_TRUE(d.Numbering);
    EXPECT_EQ(static_cast<int>(d.NumberingScheme), 1);
    EXPECT_EQ(static_cast<int>(Orientation::Horizontal), 2);
    EXPECT_FALSE(d.NumbersAtBottom);
    EXPECT_EQ(d.FirstRow, "1");
    EXPECT_EQ(d.FirstColumn, "1");
    EXPECT_EQ(d.NumberingGap, 0);
    EXPECT_EQ(d.NumberFont.Face, "Arial Narrow");
    EXPECT_EQ(d.NumberFont.Size, 8);
    EXPECT_EQ(d.NumberFont.Style, 0);
}

TEST(GridSettings, ColorsInFileOrderAsSignedValues) {
    // Transparent backgrounds are 0, not opaque black.
    const std::int32_t expected[ColorCount] = {-16777216, 0, -12566464, -14671840, 0};
    for (int i = 0; i < ColorCount; ++i) {
        EXPECT_EQ(ColorToSigned(DefaultSettings.Colors[i]), expected[i]) << "ColorIndex " << i;
    }
    EXPECT_EQ(DefaultSettings.BackgroundColor(), Transparent);
    EXPECT_EQ(DefaultSettings.ColorAt(ColorIndex::Marker), DefaultSettings.MarkerColor());
}

} // namespace
} // namespace cellweave
