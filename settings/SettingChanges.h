// SPDX-License-Identifier: MIT
#pragma once

#include "render/GridSettings.h"
#include "settings/SettingsFile.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace cellweave {

// Settings to put into a settings file, each one given or not.
struct SettingChanges {
    std::optional<cellweave::Orientation> Orientation;
    std::optional<std::int32_t> HexSide;
    std::optional<std::int32_t> HexesPerRow;
    std::optional<std::int32_t> HexesPerColumn;
    std::optional<std::int32_t> LineThickness;
    std::optional<bool> AntiAlias;
    std::optional<bool> IndentFirst;
    std::optional<bool> Sideless;
    std::optional<std::int32_t> StubSize;
    std::optional<bool> CenterMarkers;
    std::optional<cellweave::MarkerStyle> MarkerStyle;
    std::optional<bool> Numbering;
    std::optional<cellweave::NumberingScheme> NumberingScheme;
    std::optional<bool> NumbersAtBottom;
    std::optional<std::string> FirstRow;
    std::optional<std::string> FirstColumn;
    std::optional<std::int32_t> NumberingGap;
    std::array<std::optional<Color>, ColorCount> Colors;
    std::optional<NumberFontSpec> NumberFont;

    bool operator==(const SettingChanges&) const = default;
};

// Every setting given, as these settings have it.
SettingChanges EverySetting(const GridSettings& settings);

// Puts each given setting into the file as the window's control for it would: its stored value
// and its control lines together, so that the file agrees with itself for them, while the lines
// of the settings not given stay as they were. This is the one place that knows which lines of
// the file a setting lives on.
void PutSettingChanges(const SettingChanges& changes, SettingsFile& file);

} // namespace cellweave
