// SPDX-License-Identifier: MIT
#include "settings/ControlRanges.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace cellweave {
namespace {

// Each row changes one field of otherwise default settings and compares the whole struct, so a
// correction that also touched another field fails. Zero and negative values of the size,
// thickness and count fields pass through unchanged, as -3 does for the hex side, while 4 is
// raised to 5.
TEST(ControlRanges, ValuesOutsideTheControlsAreBroughtIntoThemOnceEach) {
    const struct {
        std::int32_t GridSettings::*Field;
        std::int32_t Value, Within;
        const char* Said; // empty: unchanged
    } cases[] = {
        {&GridSettings::LineThickness, 100000, 9, "line thickness 100000 read as 9"},
        {&GridSettings::LineThickness, INT32_MAX, 9, "line thickness 2147483647 read as 9"},
        {&GridSettings::LineThickness, 9, 9, ""},
        {&GridSettings::LineThickness, 0, 0, ""}, // the renderer's own refusal
        {&GridSettings::HexSide, 601, 600, "hex side 601 read as 600"},
        {&GridSettings::HexSide, 4, 5, "hex side 4 read as 5"},
        {&GridSettings::HexSide, 5, 5, ""},
        {&GridSettings::HexSide, -3, -3, ""},
        {&GridSettings::HexesPerRow, 1001, 1000, "hexes per row 1001 read as 1000"},
        {&GridSettings::HexesPerColumn, INT32_MAX, 1000,
         "hexes per column 2147483647 read as 1000"},
        {&GridSettings::HexesPerColumn, 0, 0, ""},
        {&GridSettings::StubSize, 21, 20, "stub size 21 read as 20"},
        {&GridSettings::StubSize, -7, 5, "stub size -7 read as 5"},
    };
    for (const auto& c : cases) {
        GridSettings settings;
        // The stub size is brought into range only for sideless hexes, so its rows (21 to 20, -7
        // to 5) need this flag.
        settings.Sideless = true;
        settings.*c.Field = c.Value;
        GridSettings expected = settings;
        expected.*c.Field = c.Within;
        const std::vector<std::string> said = BringIntoControlRanges(settings);
        EXPECT_EQ(settings, expected) << c.Value;
        // An unchanged value must give no message at all, which is an empty list and not a list
        // holding one empty string.
        EXPECT_EQ(said, c.Said[0] == '\0' ? std::vector<std::string>{}
                                          : std::vector<std::string>{c.Said});
    }
    GridSettings several;
    // The thickness is set first, yet the hex side is reported first: messages follow the order of
    // the checks, not of the assignments.
    several.LineThickness = 50, several.HexSide = 9000;
    EXPECT_EQ(
        BringIntoControlRanges(several),
        (std::vector<std::string>{"hex side 9000 read as 600", "line thickness 50 read as 9"}));
    // Without sideless hexes the stub size is not drawn, and left alone.
    GridSettings whole;
    whole.StubSize = 0;
    EXPECT_TRUE(BringIntoControlRanges(whole).empty());
    EXPECT_EQ(whole.StubSize, 0);
    EXPECT_EQ(CountWithinControlRange(5000), 1000);
    EXPECT_EQ(CountWithinControlRange(-2), -2);
}

} // namespace
} // namespace cellweave
