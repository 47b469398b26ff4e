// SPDX-License-Identifier: MIT
#pragma once

#include "settings/SettingsFile.h"
#include "ui/ControlTable.h"

namespace cellweave {

struct AppWindows;

// What every bound control of MainWindow shows, read through MainControls().
ControlValues ReadControls(const AppWindows& windows);

// Shows the values in the bound controls without raising any control event, then enables each
// control as its check box says.
void ApplyControls(AppWindows& windows, const ControlValues& values);

// Each control with an EnabledBy check box is enabled exactly while that box is checked.
void ApplyEnableRules(AppWindows& windows);

// What the controls show right after the file is put in force: its control lines, and the
// numbering texts from its stored values.
ControlValues ControlValuesOf(const SettingsFile& file);

} // namespace cellweave
