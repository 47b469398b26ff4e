// SPDX-License-Identifier: MIT
#include "cli/PhysicalSize.h"
#include "render/HexLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace cellweave {
namespace {

TEST(PhysicalSize, ReadsLengthsWithTheirUnits) {
    const struct {
        const char* Text;
        double Inches;
    } good[] = {
        {"16mm", 16 / 25.4}, {"1.6cm", 1.6 / 2.54}, {"1in", 1},       {"1.5 in", 1.5},
        {"72pt", 1},         {"48px", 0.5},         {"0.25in", 0.25},
    };
    for (const auto& c : good) {
        const Result<Length> length = ParseLength(c.Text, 96);
        ASSERT_TRUE(length) << c.Text << ": " << length.Error();
        EXPECT_NEAR(length->Inches, c.Inches, 1e-12) << c.Text;
    }
    for (const char* bad : {"16 parsecs", "-3mm", "0", "0mm", "mm", "", "16", "16mmm", "nanmm",
                            "infin", "1e999in", "2e1mm", " 5mm", "0x10mm"}) {
        const Result<Length> length = ParseLength(bad, 96);
        EXPECT_FALSE(length) << bad;
        EXPECT_NE(length.Error().find("\"" + std::string(bad) + "\""), std::string::npos)
            << length.Error();
    }
}

TEST(PhysicalSize, ChoosesTheSideWhoseHexesComeNearest) {
    const struct {
        cellweave::Orientation Orientation;
        double Inches, Ppi;
        std::int32_t Side;
        std::int64_t Flats;
    } cases[] = {
        // 76 pixels across flats is the default hex: side 44, LongLeg 38.
        {Orientation::Vertical, 76.0 / 96, 96, 44, 76},
        {Orientation::Horizontal, 76.0 / 96, 96, 44, 76},
        // 16 mm at 300 ppi is 188.98 pixels: LongLeg 94 (188) beats 95 (190).
        {Orientation::Vertical, 16 / 25.4, 300, 109, 188},
        {Orientation::Vertical, 1.0, 300, 173, 300},
    };
    for (const auto& c : cases) {
        GridSettings settings;
        settings.Orientation = c.Orientation;
        const Result<HexSideChoice> choice = ChooseHexSide(settings, c.Inches, c.Ppi);
        ASSERT_TRUE(choice) << choice.Error();
        EXPECT_EQ(choice->HexSide, c.Side) << c.Inches;
        EXPECT_EQ(choice->AcrossFlatsPixels, c.Flats) << c.Inches;
        settings.HexSide = choice->HexSide;
        EXPECT_EQ(2 * HexLayout::Create(settings, 1, 1)->Geometry().LongLeg, c.Flats);
        EXPECT_NEAR(static_cast<double>(c.Flats) / choice->ExactPixelsPerInch, c.Inches, 1e-12);
    }
    EXPECT_FALSE(ChooseHexSide(GridSettings{}, 1e9, 96));
    EXPECT_FALSE(ChooseHexSide(GridSettings{}, 0.001, 96));
}

// A length gives a side within the 5 to 600 pixels --side takes, or is refused with the side it
// would need; the ends of the range are reached.
TEST(PhysicalSize, SidesStayWithinTheRangeOfSide) {
    const struct {
        double Pixels;     // across flats at 96 ppi
        std::int32_t Side; // 0: refused
        const char* Refusal;
    } cases[] = {
        {5000, 0, "the hex side would be 2887 pixels, outside the 5 to 600 pixels a side may have"},
        {1045, 0, "the hex side would be 603 pixels, outside the 5 to 600 pixels a side may have"},
        {1040, 600, ""},
        {8, 5, ""},
        {6, 0, "the hex side would be 3 pixels, outside the 5 to 600 pixels a side may have"},
    };
    for (const auto& c : cases) {
        const Result<HexSideChoice> choice = ChooseHexSide(GridSettings{}, c.Pixels / 96, 96);
        if (c.Side != 0) {
            ASSERT_TRUE(choice) << c.Pixels << ": " << choice.Error();
            EXPECT_EQ(choice->HexSide, c.Side) << c.Pixels;
        } else {
            ASSERT_FALSE(choice) << c.Pixels << " gave " << choice->HexSide;
            EXPECT_EQ(choice.Error(), c.Refusal);
        }
    }
}

TEST(PhysicalSize, SaysWhatItAchievedInTheTypedUnit) {
    const HexSideChoice choice{109, 188, 0};
    EXPECT_EQ(AchievedSizeText(choice, "mm", 300), "hex 15.92 mm across flats at 300 ppi");
    EXPECT_EQ(AchievedSizeText(choice, "in", 300), "hex 0.63 in across flats at 300 ppi");
    EXPECT_EQ(AchievedSizeText(choice, "px", 300), "hex 188.00 px across flats at 300 ppi");
}

} // namespace
} // namespace cellweave
