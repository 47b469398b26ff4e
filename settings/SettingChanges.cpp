// SPDX-License-Identifier: MIT
#include "settings/SettingChanges.h"

#include "common/Numbers.h"

namespace cellweave {
namespace {

// A spin box's stored value and the text its control shows.
void PutSpin(const std::optional<std::int32_t>& given, std::int32_t& value, std::string& text) {
    if (!given) return;
    value = *given;
    text = DecimalText(*given);
}

template <class T> void Put(const std::optional<T>& given, T& into) {
    if (given) into = *given;
}

} // namespace

SettingChanges EverySetting(const GridSettings& s) {
    SettingChanges all{
        .Orientation = s.Orientation,
        .HexSide = s.HexSide,
        .HexesPerRow = s.HexesPerRow,
        .HexesPerColumn = s.HexesPerColumn,
        .LineThickness = s.LineThickness,
        .AntiAlias = s.AntiAlias,
        .IndentFirst = s.IndentFirst,
        .Sideless = s.Sideless,
        .StubSize = s.StubSize,
        .CenterMarkers = s.CenterMarkers,
        .MarkerStyle = s.MarkerStyle,
        .Numbering = s.Numbering,
        .NumberingScheme = s.NumberingScheme,
        .NumbersAtBottom = s.NumbersAtBottom,
        .FirstRow = s.FirstRow,
        .FirstColumn = s.FirstColumn,
        .NumberingGap = s.NumberingGap,
        .Colors = {},
        .NumberFont = s.NumberFont,
    };
    for (int index = 0; index < ColorCount; ++index) all.Colors[index] = s.Colors[index];
    return all;
}

void PutSettingChanges(const SettingChanges& c, SettingsFile& file) {
    StoredSettings& stored = file.Stored;
    ControlStates& controls = file.Controls;
    if (c.Orientation) {
        stored.Orientation = *c.Orientation;
        // An orientation a file may hold but no option stands for leaves both options clear.
        controls.VerticalOption = *c.Orientation == Orientation::Vertical;
        controls.HorizontalOption = *c.Orientation == Orientation::Horizontal;
    }
    PutSpin(c.HexSide, stored.HexSide, controls.HexSideSpinText);
    PutSpin(c.HexesPerRow, stored.HexesPerRow, controls.HexesPerRowSpinText);
    PutSpin(c.HexesPerColumn, stored.HexesPerColumn, controls.HexesPerColumnSpinText);
    PutSpin(c.LineThickness, stored.LineThickness, controls.LineThicknessSpinText);
    Put(c.AntiAlias, controls.AntiAliasCheck);
    Put(c.IndentFirst, controls.IndentFirstCheck);
    Put(c.Sideless, controls.SidelessCheck);
    Put(c.StubSize, controls.StubSizeSpinNumber);
    Put(c.CenterMarkers, controls.CenterMarkersCheck);
    if (c.MarkerStyle) {
        controls.DotsOption = *c.MarkerStyle == MarkerStyle::Dots;
        controls.CrosshairsOption = !controls.DotsOption;
    }
    Put(c.Numbering, controls.NumberingCheck);
    if (c.NumberingScheme) {
        stored.NumberingScheme = *c.NumberingScheme;
        for (int option = 0; option < 6; ++option) {
            controls.NumberingSchemeOptions[option] =
                static_cast<int>(*c.NumberingScheme) == option + 1;
        }
    }
    Put(c.NumbersAtBottom, controls.NumbersAtBottomCheck);
    Put(c.FirstRow, stored.FirstRow);
    Put(c.FirstColumn, stored.FirstColumn);
    Put(c.NumberingGap, stored.NumberingGap);
    for (int index = 0; index < ColorCount; ++index) Put(c.Colors[index], stored.Colors[index]);
    Put(c.NumberFont, stored.NumberFont);
}

} // namespace cellweave
