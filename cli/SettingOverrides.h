// SPDX-License-Identifier: MIT
#pragma once

#include "render/GridSettings.h"
#include "settings/SettingsFile.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace cellweave {

// The settings given on the command line; each one that is set beats the settings file.
struct SettingOverrides {
    std::optional<cellweave::Orientation> Orientation;
    std::optional<std::int32_t> HexSide;
    std::optional<std::int32_t> HexesPerRow;    // --columns
    std::optional<std::int32_t> HexesPerColumn; // --rows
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

    bool operator==(const SettingOverrides&) const = default;
};

// Puts each given setting into the file as the window's control would: its stored value and its
// control lines together, so that a later --save-settings writes a file that agrees with itself
// while the lines of settings not given stay as they were read.
void ApplyOverrides(const SettingOverrides& overrides, SettingsFile& file);

// The settings in force as "name = value" lines, one per command-line option and in the forms
// those options take, so that a line can be turned back into an option.
std::string FormatSettingsInForce(const GridSettings& settings);

} // namespace cellweave
