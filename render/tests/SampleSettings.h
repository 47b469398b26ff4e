// SPDX-License-Identifier: MIT
#pragma once

// A settings value for tests of the folders that store or take settings.

#include "render/GridSettings.h"

namespace cellweave {

// Every setting away from its default, with colours of all kinds: opaque, Transparent and one
// half-transparent as only a file can give.
inline GridSettings CustomSettings() {
    GridSettings s;
    s.Orientation = Orientation::Horizontal;
    s.HexSide = 120;
    s.HexesPerRow = 33;
    s.HexesPerColumn = 7;
    s.AntiAlias = false;
    s.IndentFirst = true;
    s.CenterMarkers = true;
    s.MarkerStyle = MarkerStyle::Crosshairs;
    s.Sideless = true;
    s.StubSize = 15;
    s.LineThickness = 3;
    s.Numbering = true;
    s.NumberingScheme = NumberingScheme::RowsLeftLetters;
    s.NumbersAtBottom = true;
    s.FirstRow = "A";
    s.FirstColumn = "05";
    s.NumberingGap = 2;
    s.Colors = {MakeColor(255, 255, 255), MakeColor(0, 0, 255), MakeColor(18, 52, 86), Transparent,
                MakeColor(200, 100, 50, 128)};
    s.NumberFont = {"Liberation Sans Narrow", 11, Bold | Italic};
    return s;
}

} // namespace cellweave
