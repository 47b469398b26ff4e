// SPDX-License-Identifier: MIT
#pragma once

#include "settings/SettingsFile.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cellweave {

// What a line of the file holds. Every kind but Text is written in decimal and read with
// ParseNumber; a flag is written as 1 or 0 and read as set when its number is not 0.
enum class LineKind { Number, Flag, Orientation, Scheme, Text };

// The 38 lines in file order, each with its kind and the value it is written from and read into:
// visit(kind, value) once per line, value a reference into file (const when file is). Writing,
// reading and checking the file all walk this one list, so they cannot disagree on the layout.
template <class File, class Visit> void VisitSettingsLines(File& file, Visit&& visit) {
    auto& stored = file.Stored;
    auto& controls = file.Controls;
    visit(LineKind::Orientation, stored.Orientation); // 1
    visit(LineKind::Flag, controls.VerticalOption);
    visit(LineKind::Flag, controls.HorizontalOption);
    visit(LineKind::Number, stored.HexSide);
    visit(LineKind::Text, controls.HexSideSpinText); // 5
    visit(LineKind::Number, stored.HexesPerRow);
    visit(LineKind::Text, controls.HexesPerRowSpinText);
    visit(LineKind::Number, stored.HexesPerColumn);
    visit(LineKind::Text, controls.HexesPerColumnSpinText);
    visit(LineKind::Flag, controls.AntiAliasCheck); // 10
    visit(LineKind::Flag, controls.IndentFirstCheck);
    visit(LineKind::Flag, controls.CenterMarkersCheck);
    visit(LineKind::Flag, controls.DotsOption);
    visit(LineKind::Flag, controls.CrosshairsOption);
    visit(LineKind::Flag, controls.SidelessCheck); // 15
    visit(LineKind::Number, controls.StubSizeSpinNumber);
    visit(LineKind::Number, stored.LineThickness);
    visit(LineKind::Text, controls.LineThicknessSpinText);
    visit(LineKind::Flag, controls.NumberingCheck);
    visit(LineKind::Scheme, stored.NumberingScheme);                                    // 20
    for (auto& option : controls.NumberingSchemeOptions) visit(LineKind::Flag, option); // 21-26
    visit(LineKind::Flag, controls.NumbersAtBottomCheck);
    visit(LineKind::Text, stored.FirstRow);
    visit(LineKind::Text, stored.FirstColumn);
    visit(LineKind::Number, stored.NumberingGap); // 30
    // Colours are the signed form of their 32-bit value.
    for (auto& color : stored.Colors) visit(LineKind::Number, color); // 31-35
    visit(LineKind::Text, stored.NumberFont.Face);
    visit(LineKind::Number, stored.NumberFont.Size);
    visit(LineKind::Number, stored.NumberFont.Style); // 38
}

// The kind of each line, in file order.
const std::vector<LineKind>& SettingsLineKinds();

// The lines of a settings file as loading sees them: ended by CR, LF or CR LF, the last one
// perhaps without its end, at most 38. Fewer when the file is shorter; loading reads the missing
// ones as empty, the check names the first one missing.
std::vector<std::string_view> SplitSettingsLines(std::string_view bytes);

// Why loading refuses these bytes, if it does: what has not ended its 38 lines long after a
// settings file would have is no settings file.
std::optional<std::string> LoadingRefusal(std::string_view bytes);

} // namespace cellweave
