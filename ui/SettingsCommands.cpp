// SPDX-License-Identifier: MIT
// Default, Save and Load, and the stored values the controls' events keep.
#include "ui/SettingsCommands.h"

#include "common/Numbers.h"
#include "faults/FailureReport.h"
#include "settings/ControlRanges.h"
#include "ui/ControlBinding.h"
#include "ui/Platform.h"
#include "ui/TextField.h"
#include "ui/Windows.h"

#include <QLabel>

#include <cstdio>

namespace cellweave {

void SettingsCommands::PutInForce(const SettingsFile& file) {
    // The fields read from the controls at rendering time keep whatever they held.
    stored_ = DeriveGridSettings({file.Stored, MakeSettingsFile(stored_).Controls});
    ApplyControls(*context_.Windows, ControlValuesOf(file));
}

SettingsFile SettingsCommands::ShownSettingsFile() const {
    // Every control line is taken from its control as it stands, which may disagree with the
    // stored value until the control's next event.
    SettingsFile file = MakeSettingsFile(stored_);
    file.Controls = ReadControls(*context_.Windows).States;
    return file;
}

void SettingsCommands::ShowInForce(const std::string& status) {
    swatches_.GiveFontSampleNumberFont(stored_.NumberFont);
    swatches_.DrawBoxes(stored_);
    if (context_.Ended()) return;
    ShowStatus(status);
}

void SettingsCommands::ShowStatus(const std::string& text) {
    context_.Windows->StatusField->setText(QString::fromStdString(text));
}

void SettingsCommands::SetDefaults() {
    CELLWEAVE_MARK_LINE();
    PutInForce(MakeSettingsFile(DefaultSettings));
    // Where the default face is not installed the program still works: the numbers are drawn in
    // the canvas's default font, as after a Load of a missing face. Said once per run, not on
    // every Default.
    if (!swatches_.CreateNumberFont(stored_.NumberFont) && !toldDefaultFontMissing_) {
        toldDefaultFontMissing_ = true;
        std::fprintf(stderr, "cellweave: That font is not present on the system (%s)\n",
                     swatches_.NumberFontError().c_str());
        context_.Dialogs.ShowMessage(
            "Warning", SwatchCommands::MissingFontWarning(stored_.NumberFont), MessageButtons::Ok);
    }
    ShowInForce("Default settings loaded");
}

void SettingsCommands::SaveData() {
    CELLWEAVE_MARK_LINE();
    const SettingsFile file = ShownSettingsFile();

    // A file that cannot be written leaves the old one and every setting as they were.
    const auto path = DefaultSettingsPath();
    Status saved = path ? SaveSettingsFile(*path, file) : Status::Failure(path.Error());
    if (!saved) {
        context_.Dialogs.ShowMessage(
            "Error", "The settings could not be saved.\r\n" + saved.Error(), MessageButtons::Ok);
        return;
    }
    // Where the file went, after the usual words: it is the working folder's, which is not
    // always the folder the user thinks of.
    ShowStatus("Settings saved to disk: " + *path);
}

void SettingsCommands::LoadData() {
    CELLWEAVE_MARK_LINE();
    const auto path = DefaultSettingsPath();
    Result<SettingsFile> loaded =
        path ? LoadSettingsFile(*path) : Result<SettingsFile>::Failure(path.Error());
    if (!loaded) {
        context_.Dialogs.ShowMessage(
            "Error", "The settings could not be loaded.\r\n" + loaded.Error(), MessageButtons::Ok);
        return;
    }
    PutInForce(*loaded);
    if (!swatches_.CreateNumberFont(stored_.NumberFont)) {
        context_.Dialogs.ShowMessage("Error", SwatchCommands::MissingFontText(stored_.NumberFont),
                                     MessageButtons::Ok);
    }
    ShowInForce("Settings loaded from disk: " + *path);
}

GridSettings SettingsCommands::CurrentSettings() const {
    GridSettings s = DeriveGridSettings(ShownSettingsFile());
    // The renderer reads the gap from its field, not from the stored value.
    s.NumberingGap = ParseNumber(ReadControls(*context_.Windows).NumberingGapText);
    // Drawn within the controls' ranges, as the command draws a settings file.
    BringIntoControlRanges(s);
    return s;
}

// Only the first character decides; the rest of the text is the numbering's business.
void SettingsCommands::ValidateFirstField(TextField* field, std::string& stored) {
    const QString text = field->text();
    const char16_t code = text.isEmpty() ? 0 : text.front().unicode();
    if ((code >= u'0' && code <= u'9') || (code >= u'A' && code <= u'Z')) {
        stored = text.toStdString();
    } else {
        field->SetText(QString());
    }
}

} // namespace cellweave
