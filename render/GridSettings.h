// SPDX-License-Identifier: MIT
#pragma once

#include "common/Color.h"
#include "common/FontStyle.h"

#include <array>
#include <cstdint>
#include <string>

namespace cellweave {

enum class Orientation : std::int32_t { Vertical = 1, Horizontal = 2 };

enum class MarkerStyle : std::int32_t { Dots, Crosshairs };

enum class NumberingScheme : std::int32_t {
    ColumnsLeftDigits = 1,
    RowsLeftDigits = 2,
    ColumnsLeftLetters = 3,
    RowsLeftLetters = 4,
    ColumnCommaRow = 5,
    RowCommaColumn = 6,
};

struct NumberFontSpec {
    std::string Face = "Arial Narrow";
    std::int32_t Size = 8; // points
    std::int32_t Style = 0;
    bool operator==(const NumberFontSpec&) const = default;
};

// The five colours, in the order the settings file writes them.
enum class ColorIndex : int { Line = 0, Background = 1, Number = 2, Marker = 3, NumberBack = 4 };
inline constexpr int ColorCount = 5;

// Every user choice that shapes the grid image; the defaults are the member initialisers.
// Values are kept as typed: the spin boxes' ranges only bound their arrows, so nothing here is
// clamped, and the renderer decides what it refuses.
struct GridSettings {
    cellweave::Orientation Orientation = cellweave::Orientation::Vertical;
    std::int32_t HexSide = 44;
    std::int32_t HexesPerRow = 10;
    std::int32_t HexesPerColumn = 10;
    bool AntiAlias = true;
    bool IndentFirst = false;
    bool CenterMarkers = false;
    cellweave::MarkerStyle MarkerStyle = cellweave::MarkerStyle::Dots;
    bool Sideless = false;
    std::int32_t StubSize = 10;
    std::int32_t LineThickness = 1;
    bool Numbering = true;
    cellweave::NumberingScheme NumberingScheme = cellweave::NumberingScheme::ColumnsLeftDigits;
    bool NumbersAtBottom = false;
    std::string FirstRow = "1";
    std::string FirstColumn = "1";
    std::int32_t NumberingGap = 0;
    std::array<Color, ColorCount> Colors = {
        MakeColor(0, 0, 0),    // LineColor
        Transparent,           // BackgroundColor
        MakeColor(64, 64, 64), // NumberColor
        MakeColor(32, 32, 32), // MarkerColor
        Transparent,           // NumberBackColor
    };
    NumberFontSpec NumberFont;

    Color& ColorAt(ColorIndex index) { return Colors[static_cast<int>(index)]; }
    Color ColorAt(ColorIndex index) const { return Colors[static_cast<int>(index)]; }
    Color LineColor() const { return ColorAt(ColorIndex::Line); }
    Color BackgroundColor() const { return ColorAt(ColorIndex::Background); }
    Color NumberColor() const { return ColorAt(ColorIndex::Number); }
    Color MarkerColor() const { return ColorAt(ColorIndex::Marker); }
    Color NumberBackColor() const { return ColorAt(ColorIndex::NumberBack); }

    bool operator==(const GridSettings&) const = default;
};

// The range of the window's HexSideSpin, which every way of giving a side keeps to.
inline constexpr std::int32_t SmallestHexSide = 5;
inline constexpr std::int32_t LargestHexSide = 600;

// The complete default settings, the value SetDefaults puts in force.
inline const GridSettings DefaultSettings{};

} // namespace cellweave
