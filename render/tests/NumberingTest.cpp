// SPDX-License-Identifier: MIT
#include "render/Numbering.h"
#include "render/HexLayout.h"

#include <gtest/gtest.h>

#include <string>

namespace cellweave {
namespace {

TEST(Numbering, ParseFirstNumber) {
    const struct {
        std::string text;
        std::int32_t expected;
    } cases[] = {
        {"1", 0},
        {"10", 9},
        {"0", -1},
        {"12AB", 11},
        {"A", 0},
        {"AA", 0},
        {"B", 1},
        {"AB", 1},
        {"Z", 25},
        {"BA", 26},
        {"ZZ", 675},
        {"BAA", 676},
        {"ABCD", 731},
        {"", -65},
        {"-5", ('5' - 65) + 26 * ('-' - 65)},
        {"2147483648", 2147483647}, // ParseNumber wraps to INT32_MIN; minus 1 wraps back
    };
    for (const auto& c : cases) EXPECT_EQ(ParseFirstNumber(c.text), c.expected) << c.text;
}

TEST(Numbering, LetterCode) {
    const struct {
        std::int32_t n;
        std::string expected;
    } cases[] = {
        // past Z the first letter runs on through the character table: 17577 is "[AA"
        {1, "AA"},     {2, "AB"},     {26, "AZ"},     {27, "BA"},     {676, "ZZ"}, {677, "BAA"},
        {1352, "BZZ"}, {1353, "CAA"}, {17576, "ZZZ"}, {17577, "[AA"}, {0, "A@"},
    };
    for (const auto& c : cases) EXPECT_EQ(LetterCode(c.n), c.expected) << c.n;
}

NumberingState Prepared(std::string firstRow, std::string firstColumn, int rows, int cols,
                        int gap = 0) {
    GridSettings settings;
    settings.FirstRow = std::move(firstRow);
    settings.FirstColumn = std::move(firstColumn);
    settings.NumberingGap = gap;
    return PrepareNumbering(settings, rows, cols);
}

TEST(Numbering, LabelsOfEveryScheme) {
    using S = NumberingScheme;
    const NumberingState two = Prepared("1", "1", 10, 10);
    const NumberingState three = Prepared("1", "1", 10, 100); // last column 100: three digits
    ASSERT_EQ(two.LabelDigits, 2);
    ASSERT_EQ(three.LabelDigits, 3);
    EXPECT_EQ(Prepared("1", "1", 99, 10).LabelDigits, 2); // 99 is not above 99
    EXPECT_EQ(Prepared("1", "91", 10, 10).LabelDigits, 3);
    const struct {
        S scheme;
        const NumberingState* state;
        std::int32_t col, row;
        std::string expected;
    } cases[] = {
        {S::ColumnsLeftDigits, &two, 1, 1, "0101"},
        {S::ColumnsLeftDigits, &two, 2, 1, "0201"},
        {S::ColumnsLeftDigits, &two, 1, 2, "0102"},
        {S::ColumnsLeftDigits, &two, 10, 10, "1010"},
        {S::RowsLeftDigits, &two, 2, 1, "0102"},
        {S::RowsLeftDigits, &two, 1, 2, "0201"},
        {S::ColumnsLeftLetters, &two, 2, 1, "AB01"},
        {S::ColumnsLeftLetters, &two, 1, 2, "AA02"},
        {S::RowsLeftLetters, &two, 2, 1, "AA02"},
        {S::RowsLeftLetters, &two, 1, 2, "AB01"},
        {S::ColumnCommaRow, &two, 12, 3, "12, 3"},
        {S::RowCommaColumn, &two, 12, 3, "3, 12"},
        {S::ColumnsLeftDigits, &three, 1, 1, "001001"},
        {S::ColumnsLeftLetters, &three, 1, 1, "AA001"},
        {S::RowsLeftDigits, &three, 100, 7, "007100"},
        {S::ColumnsLeftDigits, &three, 1000, 5, "100000"}, // 1000005 keeps its first six characters
        {S::ColumnsLeftDigits, &two, 1, 0, "0100"},
        {S::ColumnsLeftLetters, &two, 1, 0, "AA00"},
        {S::ColumnsLeftDigits, &two, 0, -5, "00-5"},
        {S::ColumnCommaRow, &two, -1, 0, "-1, 0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeHexLabel(c.scheme, c.col, c.row, *c.state), c.expected)
            << static_cast<int>(c.scheme) << " " << c.col << "," << c.row;
}

TEST(Numbering, FirstColumnLettersAndDigitsAgree) {
    for (const char* first : {"A", "AA", "1"}) {
        const NumberingState state = Prepared("1", first, 5, 5);
        EXPECT_EQ(state.ColumnOffset, 0) << first;
    }
    EXPECT_EQ(LetterCode(Prepared("1", "B", 5, 5).ColumnOffset + 1), "AB");
    EXPECT_EQ(LetterCode(Prepared("1", "ZZ", 5, 5).ColumnOffset + 1), "ZZ");
    EXPECT_EQ(LetterCode(Prepared("1", "ZZ", 5, 5).ColumnOffset + 2), "BAA");
}

TEST(Numbering, GapAndStep) {
    EXPECT_EQ(Prepared("1", "1", 5, 5, 0).LabelStep, 1);
    EXPECT_EQ(Prepared("1", "1", 5, 5, 1).LabelStep, 2);
    EXPECT_EQ(Prepared("1", "1", 5, 5, -1).LabelStep, 1); // a step of 0 would divide by zero
    EXPECT_EQ(Prepared("1", "1", 5, 5, -3).LabelStep, -2);
}

TEST(Numbering, TextCellPosition) {
    // Side 44: s = 22, c = 38.
    auto layout = [](Orientation orientation, int thickness, bool atBottom) {
        GridSettings s;
        s.Orientation = orientation;
        s.LineThickness = thickness;
        s.NumbersAtBottom = atBottom;
        return *HexLayout::Create(s);
    };
    const HexOrigin at{100, 200};
    EXPECT_EQ(layout(Orientation::Vertical, 1, true).LabelPosition(at, 20, 14).Y, 200 + 61);
    EXPECT_EQ(layout(Orientation::Vertical, 1, false).LabelPosition(at, 20, 14).Y, 200 + 1);
    EXPECT_EQ(layout(Orientation::Vertical, 1, false).LabelPosition(at, 21, 14).X, 100 + 22 - 10);
    const HexLayout horizontal = layout(Orientation::Horizontal, 3, false);
    // X + c - tw / 2 = 138 - 10.5 rounds half to even: 128 (127.5 -> 128).
    EXPECT_EQ(horizontal.LabelPosition(at, 21, 14).X, 128);
    EXPECT_EQ(horizontal.LabelPosition(at, 23, 14).X, 126); // 126.5 -> 126
    EXPECT_EQ(horizontal.LabelPosition(at, 20, 14).Y, 200 + 9 + 1 + 2);
    EXPECT_EQ(layout(Orientation::Horizontal, 3, true).LabelPosition(at, 20, 14).Y, 200 + 66 - 7);
}

} // namespace
} // namespace cellweave
