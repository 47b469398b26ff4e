// SPDX-License-Identifier: MIT
#include "cli/SettingOverrides.h"

#include "cli/OptionValues.h"
#include "common/Numbers.h"

namespace cellweave {
namespace {

const char* OnOff(bool on) {
    return on ? "on" : "off";
}

} // namespace

std::string FormatSettingsInForce(const GridSettings& s) {
    const std::pair<const char*, std::string> lines[] = {
        {"orientation", OrientationName(s.Orientation)},
        {"side", DecimalText(s.HexSide)},
        {"columns", DecimalText(s.HexesPerRow)},
        {"rows", DecimalText(s.HexesPerColumn)},
        {"thickness", DecimalText(s.LineThickness)},
        {"smooth", OnOff(s.AntiAlias)},
        {"indent", OnOff(s.IndentFirst)},
        {"sideless", s.Sideless ? DecimalText(s.StubSize) : "off"},
        {"markers", s.CenterMarkers ? MarkerStyleName(s.MarkerStyle) : "off"},
        {"numbering", s.Numbering ? NumberingSchemeName(s.NumberingScheme) : "off"},
        {"numbers-at-bottom", OnOff(s.NumbersAtBottom)},
        {"first-row", s.FirstRow},
        {"first-column", s.FirstColumn},
        {"gap", DecimalText(s.NumberingGap)},
        {"font", FontSpecText(s.NumberFont)},
        {"line-colour", ColorText(s.LineColor())},
        {"background-colour", ColorText(s.BackgroundColor())},
        {"number-colour", ColorText(s.NumberColor())},
        {"marker-colour", ColorText(s.MarkerColor())},
        {"number-background-colour", ColorText(s.NumberBackColor())},
    };
    std::string text;
    for (const auto& [name, value] : lines) text += std::string(name) + " = " + value + "\n";
    return text;
}

} // namespace cellweave
