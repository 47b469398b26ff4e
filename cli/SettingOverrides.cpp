// SPDX-License-Identifier: MIT
#include "cli/SettingOverrides.h"

#include "cli/OptionValues.h"
#include "common/Numbers.h"

namespace cellweave {
namespace {

void ApplyShape(const SettingOverrides& o, SettingsFile& file) {
    StoredSettings& stored = file.Stored;
    ControlStates& controls = file.Controls;
    if (o.Orientation) {
        stored.Orientation = *o.Orientation;
        controls.VerticalOption = *o.Orientation == Orientation::Vertical;
        controls.HorizontalOption = !controls.VerticalOption;
    }
    const auto spin = [](const std::optional<std::int32_t>& given, std::int32_t& value,
                         std::string& text) {
        if (given) value = *given, text = DecimalText(*given);
    };
    spin(o.HexSide, stored.HexSide, controls.HexSideSpinText);
    spin(o.HexesPerRow, stored.HexesPerRow, controls.HexesPerRowSpinText);
    spin(o.HexesPerColumn, stored.HexesPerColumn, controls.HexesPerColumnSpinText);
    spin(o.LineThickness, stored.LineThickness, controls.LineThicknessSpinText);
    if (o.AntiAlias) controls.AntiAliasCheck = *o.AntiAlias;
    if (o.IndentFirst) controls.IndentFirstCheck = *o.IndentFirst;
    if (o.Sideless) controls.SidelessCheck = *o.Sideless;
    if (o.StubSize) controls.StubSizeSpinNumber = *o.StubSize;
    if (o.CenterMarkers) controls.CenterMarkersCheck = *o.CenterMarkers;
    if (o.MarkerStyle) {
        controls.DotsOption = *o.MarkerStyle == MarkerStyle::Dots;
        controls.CrosshairsOption = !controls.DotsOption;
    }
}

void ApplyNumbering(const SettingOverrides& o, SettingsFile& file) {
    StoredSettings& stored = file.Stored;
    ControlStates& controls = file.Controls;
    if (o.Numbering) controls.NumberingCheck = *o.Numbering;
    if (o.NumberingScheme) {
        stored.NumberingScheme = *o.NumberingScheme;
        for (int option = 0; option < 6; ++option) {
            controls.NumberingSchemeOptions[option] =
                static_cast<int>(*o.NumberingScheme) == option + 1;
        }
    }
    if (o.NumbersAtBottom) controls.NumbersAtBottomCheck = *o.NumbersAtBottom;
    if (o.FirstRow) stored.FirstRow = *o.FirstRow;
    if (o.FirstColumn) stored.FirstColumn = *o.FirstColumn;
    if (o.NumberingGap) stored.NumberingGap = *o.NumberingGap;
    for (int index = 0; index < ColorCount; ++index) {
        if (o.Colors[index]) stored.Colors[index] = *o.Colors[index];
    }
    if (o.NumberFont) stored.NumberFont = *o.NumberFont;
}

const char* OnOff(bool on) {
    return on ? "on" : "off";
}

} // namespace

void ApplyOverrides(const SettingOverrides& overrides, SettingsFile& file) {
    ApplyShape(overrides, file);
    ApplyNumbering(overrides, file);
}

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
