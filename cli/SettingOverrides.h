// SPDX-License-Identifier: MIT
#pragma once

#include "render/GridSettings.h"
#include "settings/SettingChanges.h"
#include "settings/SettingsFile.h"

#include <string>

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

} // namespace cellweave
