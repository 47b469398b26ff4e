// SPDX-License-Identifier: MIT
#include "cli/SettingOverrides.h"
#include "cli/CommandLine.h"
#include "render/tests/SampleSettings.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace cellweave {
namespace {

// Each "name = value" line as the option that gives it: "--name=value", or for on and off
// "--name" and "--no-name".
std::vector<std::string> LinesAsOptions(const std::string& lines) {
    std::vector<std::string> args;
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);) {
        const std::size_t equals = line.find(" = ");
        EXPECT_NE(equals, std::string::npos) << line;
        const std::string name = line.substr(0, equals), value = line.substr(equals + 3);
        args.push_back(value == "on"    ? "--" + name
                       : value == "off" ? "--no-" + name
                                        : "--" + name + "=" + value);
    }
    return args;
}

TEST(SettingOverrides, ShownSettingsReadBackAsOptionsGiveTheSameSettings) {
    for (const GridSettings& settings : {DefaultSettings, CustomSettings()}) {
        std::vector<std::string> args = LinesAsOptions(FormatSettingsInForce(settings));
        std::vector<char*> argv{const_cast<char*>("cellweave-render")};
        for (std::string& arg : args) argv.push_back(arg.data());
        const Result<CommandOptions> options =
            ParseCommandLine(static_cast<int>(argv.size()), argv.data());
        ASSERT_TRUE(options) << options.Error();

        // Applied over a file that disagrees with them everywhere, they must win everywhere but
        // in the stub size and marker style of sideless hexes and markers that are off, which
        // stay as the file has them, as the window keeps a disabled control's value.
        const GridSettings other = settings == DefaultSettings ? CustomSettings() : DefaultSettings;
        GridSettings expected = settings;
        if (!settings.Sideless) expected.StubSize = other.StubSize;
        if (!settings.CenterMarkers) expected.MarkerStyle = other.MarkerStyle;
        SettingsFile file = MakeSettingsFile(other);
        ApplyOverrides(options->Overrides, file);
        EXPECT_EQ(DeriveGridSettings(file), expected) << FormatSettingsInForce(settings);
        // Control lines follow their stored values, as "Save" would write them.
        EXPECT_EQ(FormatSettingsFile(file), FormatSettingsFile(MakeSettingsFile(expected)));
    }
}

TEST(SettingOverrides, DefaultsAreShownInTheFormsTheOptionsTake) {
    EXPECT_EQ(FormatSettingsInForce(DefaultSettings), "orientation = flat\n"
                                                      "side = 44\n"
                                                      "columns = 10\n"
                                                      "rows = 10\n"
                                                      "thickness = 1\n"
                                                      "smooth = on\n"
                                                      "indent = off\n"
                                                      "sideless = off\n"
                                                      "markers = off\n"
                                                      "numbering = columns-digits\n"
                                                      "numbers-at-bottom = off\n"
                                                      "first-row = 1\n"
                                                      "first-column = 1\n"
                                                      "gap = 0\n"
                                                      "font = Arial Narrow 8\n"
                                                      "line-colour = #000000\n"
                                                      "background-colour = transparent\n"
                                                      "number-colour = #404040\n"
                                                      "marker-colour = #202020\n"
                                                      "number-background-colour = transparent\n");
}

TEST(SettingOverrides, SettingsNotGivenKeepTheFileLinesAsRead) {
    // Line 1 says Horizontal while the option lines say Vertical, and the side's spin text
    // differs from its stored value: only what is overridden is brought into line.
    SettingsFile file = MakeSettingsFile(CustomSettings());
    file.Stored.Orientation = Orientation::Vertical;
    file.Controls.HexSideSpinText = "99";
    file.Stored.NumberFont.Style = Underline;
    SettingsFile expected = file;

    SettingOverrides overrides;
    overrides.HexesPerRow = 4;
    overrides.Numbering = false;
    overrides.Colors[static_cast<int>(ColorIndex::Marker)] = MakeColor(1, 2, 3);
    ApplyOverrides(overrides, file);

    expected.Stored.HexesPerRow = 4;
    expected.Controls.HexesPerRowSpinText = "4";
    expected.Controls.NumberingCheck = false;
    expected.Stored.Colors[static_cast<int>(ColorIndex::Marker)] = MakeColor(1, 2, 3);
    EXPECT_EQ(file, expected) << FormatSettingsFile(file);
}

// Texts with blanks at their ends or letters past ASCII come back as they were.
TEST(SettingOverrides, ShownTextsReadBackAsTheyWere) {
    for (const std::string text : {"A ", "A\xE9 ", "AB", "ZZ  "}) {
        GridSettings s;
        s.FirstRow = text;
        s.FirstColumn = text;
        const Result<SettingOverrides> read = ParseSettingsInForce(FormatSettingsInForce(s));
        ASSERT_TRUE(read) << read.Error();
        ASSERT_TRUE(read->FirstRow && read->FirstColumn);
        EXPECT_EQ(*read->FirstRow, text);
        EXPECT_EQ(*read->FirstColumn, text);
    }
    GridSettings plain;
    plain.FirstRow = "AB";
    EXPECT_NE(FormatSettingsInForce(plain).find("first-row = AB\n"), std::string::npos);
}

TEST(SettingOverrides, ValuesOnlyAFileCanHoldAreStillShown) {
    GridSettings s;
    s.NumberingScheme = static_cast<NumberingScheme>(9);
    s.NumberFont.Style = Bold | Underline | StrikeOut;
    s.ColorAt(ColorIndex::Line) = MakeColor(1, 2, 3, 0); // no opacity but not Transparent
    const std::string shown = FormatSettingsInForce(s);
    EXPECT_NE(shown.find("numbering = scheme 9\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("font = Arial Narrow 8 bold (style bits 12)\n"), std::string::npos)
        << shown;
    EXPECT_NE(shown.find("line-colour = #01020300\n"), std::string::npos) << shown;
}

} // namespace
} // namespace cellweave
