// SPDX-License-Identifier: MIT
#include "common/Numbers.h"
#include "common/Color.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace cellweave {
namespace {

TEST(ParseNumber, ReadsTheIntegerAtTheStartOfAText) {
    struct Case {
        const char* text;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"44", 44},
        {"  \t 12", 12},
        {"\t-7", -7},
        {"+15", 15},
        {"12x", 12},
        {"1 2", 1},
        {"", 0},
        {"abc", 0},
        {"-", 0},
        {" x12", 0},
        {"$ff", 255},
        {"$FFx", 255},
        {"$g", 0},
        {"-$10", -16},
        {"%1011", 11},
        {"%1021", 2}, // stops at the first non-binary digit
        {"\n5", 0},   // only blanks and tabs are skipped
        {"2147483647", 2147483647},
        {"2147483648", INT32_MIN},
        {"4294967295", -1},
        {"4294967296", 0},
        {"4294967297", 1},
        {"-2147483648", INT32_MIN},
        {"$FFFFFFFF", -1},
        {"$1FFFFFFFF", -1},
        {"99999999999999999999", static_cast<std::int32_t>(1661992959u)},
        {"--5", 0},
        {"0044", 44},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseNumber(c.text), c.expected) << "text \"" << c.text << "\"";
    }
}

TEST(Numbers, DecimalTextHasNoPaddingOrPlus) {
    EXPECT_EQ(DecimalText(0), "0");
    EXPECT_EQ(DecimalText(683), "683");
    EXPECT_EQ(DecimalText(-16777216), "-16777216");
}

TEST(Numbers, DivAndModTruncateTowardZero) {
    EXPECT_EQ(Div(7, 2), 3);
    EXPECT_EQ(Div(-7, 2), -3);
    EXPECT_EQ(Mod(-1, 2), -1);
    EXPECT_EQ(Mod(7, -2), 1);
    EXPECT_EQ(Div(INT32_MIN, -1), INT32_MIN); // wraps like the hardware instead of trapping
    EXPECT_EQ(Mod(INT32_MIN, -1), 0);
    EXPECT_EQ(WrapAdd(INT32_MAX, 1), INT32_MIN);
    EXPECT_EQ(WrapMul(65536, 65536), 0);
}

TEST(Numbers, RoundingRules) {
    struct Case {
        double value;
        std::int64_t halfEven;
        std::int64_t halfAway;
    };
    const Case cases[] = {
        {0.5, 0, 1},    {1.5, 2, 2}, {2.5, 2, 3}, {-0.5, 0, -1}, {-1.5, -2, -2},
        {-2.5, -2, -3}, {2.4, 2, 2}, {2.6, 3, 3}, {0.0, 0, 0},   {-3.0, -3, -3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RoundHalfEven(c.value), c.halfEven) << c.value;
        EXPECT_EQ(RoundHalfAway(c.value), c.halfAway) << c.value;
    }
    // RoundHalfAway rounds its argument to single precision first: 0.49999999 becomes 0.5.
    EXPECT_EQ(RoundHalfAway(0.49999999), 1);
    EXPECT_EQ(RoundHalfEven(0.49999999), 0);
}

TEST(Color, PackingPutsRedInTheLowByte) {
    EXPECT_EQ(MakeColor(0, 0, 0), 0xFF000000u);
    EXPECT_EQ(ColorToSigned(MakeColor(0, 0, 0)), -16777216);
    EXPECT_EQ(ColorToSigned(MakeColor(64, 64, 64)), -12566464);
    EXPECT_EQ(ColorToSigned(MakeColor(32, 32, 32)), -14671840);
    const Color c = MakeColor(1, 2, 3, 4);
    EXPECT_EQ(c, 0x04030201u);
    EXPECT_EQ(RedOf(c), 1u);
    EXPECT_EQ(GreenOf(c), 2u);
    EXPECT_EQ(BlueOf(c), 3u);
    EXPECT_EQ(AlphaOf(c), 4u);
    EXPECT_EQ(ColorFromSigned(-1), MakeColor(255, 255, 255));
}

} // namespace
} // namespace cellweave
