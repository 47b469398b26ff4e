// SPDX-License-Identifier: MIT
#include "render/Numbering.h"

#include "common/Numbers.h"
#include "render/HexLayout.h"

#include <limits>
#include <utility>

namespace cellweave {

std::int32_t ParseFirstNumber(std::string_view text) {
    if (!text.empty() && text[0] >= '0' && text[0] <= '9') return WrapAdd(ParseNumber(text), -1);
    // Letters count from the end, A as 0: the last is worth 1, the one before 26, then 676.
    // An empty text reads as one character of code 0.
    auto value = [](char ch) {
        return static_cast<std::int32_t>(static_cast<unsigned char>(ch)) - 65;
    };
    if (text.empty()) return -65;
    std::int32_t result = value(text.back());
    text.remove_suffix(1);
    if (!text.empty()) {
        result += 26 * value(text.back());
        text.remove_suffix(1);
    }
    if (!text.empty()) result += 676 * value(text.back());
    return result;
}

std::string LetterCode(std::int32_t n) {
    const std::int32_t m = WrapAdd(n, -1);
    // Characters past Z run on through the ASCII table; the 8-bit code is what gets drawn.
    auto letter = [](std::int32_t v) {
        return static_cast<char>(static_cast<unsigned char>(WrapAdd(65, v)));
    };
    if (n < 677) return {letter(Div(m, 26)), letter(Mod(m, 26))};
    return {letter(Div(m, 676)), letter(Mod(Div(m, 26), 26)), letter(Mod(m, 26))};
}

NumberingState PrepareNumbering(const GridSettings& settings, std::int32_t rows,
                                std::int32_t cols) {
    NumberingState state;
    state.Rows = rows;
    state.Cols = cols;
    state.RowOffset = ParseFirstNumber(settings.FirstRow);
    state.ColumnOffset = ParseFirstNumber(settings.FirstColumn);
    if (WrapAdd(rows, state.RowOffset) > 99 || WrapAdd(cols, state.ColumnOffset) > 99) {
        state.LabelDigits = 3;
        state.LabelMultiplier = 1000;
    }
    state.NumbersAtBottom = settings.NumbersAtBottom;
    state.LabelStep = WrapAdd(settings.NumberingGap, 1);
    // A gap that wraps to a step of 0 would divide by zero: it labels every hex, like a gap of 0.
    if (state.LabelStep == 0) state.LabelStep = 1;
    return state;
}

namespace {

// The decimal text of v made exactly width characters long: "0"s on the left, or only its first
// characters when longer.
std::string Pad(std::int32_t v, std::int32_t width) {
    std::string text = DecimalText(v);
    if (static_cast<std::int32_t>(text.size()) < width)
        return std::string(static_cast<std::size_t>(width) - text.size(), '0') + text;
    return text.substr(0, static_cast<std::size_t>(width));
}

} // namespace

std::string MakeHexLabel(NumberingScheme scheme, std::int32_t col, std::int32_t row,
                         const NumberingState& state) {
    const std::int32_t d = state.LabelDigits;
    const std::int32_t k = state.LabelMultiplier;
    switch (scheme) {
    case NumberingScheme::ColumnsLeftDigits:
        return Pad(WrapAdd(WrapMul(col, k), row), 2 * d);
    case NumberingScheme::RowsLeftDigits:
        return Pad(WrapAdd(WrapMul(row, k), col), 2 * d);
    case NumberingScheme::ColumnsLeftLetters:
        return LetterCode(col) + Pad(row, d);
    case NumberingScheme::RowsLeftLetters:
        return LetterCode(row) + Pad(col, d);
    case NumberingScheme::ColumnCommaRow:
        return DecimalText(col) + ", " + DecimalText(row);
    case NumberingScheme::RowCommaColumn:
        return DecimalText(row) + ", " + DecimalText(col);
    }
    // A scheme outside 1 to 6 (only from an edited settings file) gets no label.
    return {};
}

std::string HexLabelText(const GridSettings& settings, const NumberingState& state, std::int32_t i,
                         std::int32_t j) {
    if (i < 0 || i >= state.Cols || j < 0 || j >= state.Rows) return {};
    if (Mod(i, state.LabelStep) != 0 || Mod(j, state.LabelStep) != 0) return {};
    return MakeHexLabel(settings.NumberingScheme, WrapAdd(WrapAdd(i, state.ColumnOffset), 1),
                        WrapAdd(WrapAdd(j, state.RowOffset), 1), state);
}

HexLabelCell PlaceHexLabel(const FontHandle& font, const HexLayout& layout, std::int32_t i,
                           std::int32_t j) {
    std::string label = layout.LabelText(i, j);
    if (label.empty()) return {};
    const int tw = font.MeasureTextWidth(label);
    const int th = font.MeasureTextHeight(label);
    const IntPoint at = layout.LabelPosition(layout.Origin(i, j), tw, th);
    // The renderer keeps hex origins well inside the int range; a cell this far out is not drawn.
    constexpr std::int64_t Far = std::numeric_limits<int>::max() / 2;
    if (at.X < -Far || at.X > Far || at.Y < -Far || at.Y > Far) return {};
    return {std::move(label), {at.X, at.Y, tw, th}};
}

void DrawHexLabel(Canvas& canvas, const HexLayout& layout, std::int32_t i, std::int32_t j,
                  const std::vector<IntRect>* visibleParts) {
    if (canvas.Font() == nullptr) return;
    const HexLabelCell label = PlaceHexLabel(*canvas.Font(), layout, i, j);
    if (label.Text.empty()) return;
    const GridSettings& settings = layout.Settings();
    const int x = static_cast<int>(label.Cell.X), y = static_cast<int>(label.Cell.Y);
    if (visibleParts == nullptr) {
        canvas.DrawTextAt(x, y, label.Text, settings.NumberColor(), settings.NumberBackColor());
        return;
    }
    for (const IntRect& part : *visibleParts) {
        canvas.DrawTextPart(x, y, label.Text, settings.NumberColor(), settings.NumberBackColor(),
                            part);
    }
}

} // namespace cellweave
