// SPDX-License-Identifier: MIT
#pragma once

#include "render/GridSettings.h"
#include "settings/SettingsFile.h"
#include "ui/CommandContext.h"
#include "ui/SwatchCommands.h"

#include <string>

namespace cellweave {

class TextField;

// The stored settings and the commands that put settings in force or keep them: Default, Save
// and Load.
class SettingsCommands {
  public:
    SettingsCommands(CommandContext& context, SwatchCommands& swatches)
        : context_(context), swatches_(swatches) {}

    void SetDefaults();
    void SaveData();
    void LoadData();

    // The stored values; the fields read from the controls at rendering time are not kept here.
    const GridSettings& Stored() const { return stored_; }
    GridSettings& Stored() { return stored_; }
    // What a rendering started now would use.
    GridSettings CurrentSettings() const;

    // Keeps a first row or column text that starts with a digit or a capital; clears the field
    // otherwise.
    void ValidateFirstField(TextField* field, std::string& stored);

  private:
    // Puts the file's stored values in force and shows its control values.
    void PutInForce(const SettingsFile& file);
    // Shows the number font and the colours in force, then the status text.
    void ShowInForce(const std::string& status);
    void ShowStatus(const std::string& text);
    // The file Save writes now: the stored values and what the controls show.
    SettingsFile ShownSettingsFile() const;

    CommandContext& context_;
    SwatchCommands& swatches_;
    GridSettings stored_;
    bool toldDefaultFontMissing_ = false;
};

} // namespace cellweave
