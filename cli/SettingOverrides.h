// SPDX-License-Identifier: MIT
#pragma once

#include "common/Result.h"
#include "render/GridSettings.h"
#include "settings/SettingChanges.h"
#include "settings/SettingsFile.h"

#include <string>
#include <string_view>

namespace cellweave {

// The settings given on the command line; each one that is set beats the settings file.
using SettingOverrides = SettingChanges;

// Puts each given setting into the file as the window's control would: its stored value and its
// control lines together, so that a later --save-settings writes a file that agrees with itself
// while the lines of settings not given stay as they were read.
inline void ApplyOverrides(const SettingOverrides& overrides, SettingsFile& file) {
    PutSettingChanges(overrides, file);
}

// The settings in force as "name = value" lines, one per command-line option and in the forms
// those options take, so that a line can be turned back into an option.
std::string FormatSettingsInForce(const GridSettings& settings);

// Whether a text is in that form, which a settings file written by hand may take: its first line
// that is neither blank nor a "#" comment is "name = value".
bool IsSettingsInForceText(std::string_view text);

// The settings such a text gives, each line read as its option would be; a later line beats an
// earlier one. An unknown name or a value its option refuses fails with the line's number.
Result<SettingOverrides> ParseSettingsInForce(std::string_view text);

} // namespace cellweave
