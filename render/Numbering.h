// SPDX-License-Identifier: MIT
#pragma once

#include "canvas/Canvas.h"
#include "render/GridSettings.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cellweave {

class HexLayout;

// The offset a FirstRow or FirstColumn text gives: a number minus 1, or letters read from the end.
std::int32_t ParseFirstNumber(std::string_view text);

// The letters for a column or row number in the two letter schemes: 2 or 3 characters.
std::string LetterCode(std::int32_t n);

// What PrepareNumbering fixes for one rendering.
struct NumberingState {
    std::int32_t RowOffset = 0;
    std::int32_t ColumnOffset = 0;
    std::int32_t LabelDigits = 2;       // D
    std::int32_t LabelMultiplier = 100; // K
    std::int32_t LabelStep = 1;
    bool NumbersAtBottom = false;
    std::int32_t Rows = 0;
    std::int32_t Cols = 0;
};

NumberingState PrepareNumbering(const GridSettings& settings, std::int32_t rows, std::int32_t cols);

std::string MakeHexLabel(NumberingScheme scheme, std::int32_t columnNumber, std::int32_t rowNumber,
                         const NumberingState& state);

// The text of the label hex (i, j) of the loops gets; empty when it gets none (a hex of the ring,
// one the numbering gap skips, or a scheme outside 1 to 6).
std::string HexLabelText(const GridSettings& settings, const NumberingState& state, std::int32_t i,
                         std::int32_t j);

// The label of the hex (i, j) and its text cell in the font; an empty text when it gets none, or
// when the cell lies too far out to be drawn.
struct HexLabelCell {
    std::string Text;
    IntRect Cell;
};
HexLabelCell PlaceHexLabel(const FontHandle& font, const HexLayout& layout, std::int32_t i,
                           std::int32_t j);

// The label step for the hex (i, j): draws its label when it gets one, whole, or only the given
// parts of its cell when there are parts (empty: none of it shows). The canvas is in Replace
// mode with the number font selected.
void DrawHexLabel(Canvas& canvas, const HexLayout& layout, std::int32_t i, std::int32_t j,
                  const std::vector<IntRect>* visibleParts = nullptr);

} // namespace cellweave
