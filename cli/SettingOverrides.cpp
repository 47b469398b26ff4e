// SPDX-License-Identifier: MIT
#include "cli/SettingOverrides.h"

#include "cli/CommandLine.h"
#include "cli/OptionValues.h"
#include "common/Numbers.h"

#include <string_view>
#include <utility>
#include <vector>

namespace cellweave {
namespace {

std::string OnOff(bool on) {
    return on ? "on" : "off";
}

// One line of --show-settings: the option's long name and the value in the form it takes.
struct ShownSetting {
    const char* Name;
    std::string (*Value)(const GridSettings&);
};

using G = GridSettings;

// Written by --show-settings and read back by --settings: each name is the option's.
const ShownSetting Shown[] = {
    {"orientation", [](const G& s) -> std::string { return OrientationName(s.Orientation); }},
    {"side", [](const G& s) { return DecimalText(s.HexSide); }},
    {"columns", [](const G& s) { return DecimalText(s.HexesPerRow); }},
    {"rows", [](const G& s) { return DecimalText(s.HexesPerColumn); }},
    {"thickness", [](const G& s) { return DecimalText(s.LineThickness); }},
    {"smooth", [](const G& s) { return OnOff(s.AntiAlias); }},
    {"indent", [](const G& s) { return OnOff(s.IndentFirst); }},
    {"sideless", [](const G& s) { return s.Sideless ? DecimalText(s.StubSize) : "off"; }},
    {"markers",
     [](const G& s) -> std::string {
         return s.CenterMarkers ? MarkerStyleName(s.MarkerStyle) : "off";
     }},
    {"numbering",
     [](const G& s) { return s.Numbering ? NumberingSchemeName(s.NumberingScheme) : "off"; }},
    {"numbers-at-bottom", [](const G& s) { return OnOff(s.NumbersAtBottom); }},
    {"first-row", [](const G& s) { return s.FirstRow; }},
    {"first-column", [](const G& s) { return s.FirstColumn; }},
    {"gap", [](const G& s) { return DecimalText(s.NumberingGap); }},
    {"font", [](const G& s) { return FontSpecText(s.NumberFont); }},
    {"line-colour", [](const G& s) { return ColorText(s.LineColor()); }},
    {"background-colour", [](const G& s) { return ColorText(s.BackgroundColor()); }},
    {"number-colour", [](const G& s) { return ColorText(s.NumberColor()); }},
    {"marker-colour", [](const G& s) { return ColorText(s.MarkerColor()); }},
    {"number-background-colour", [](const G& s) { return ColorText(s.NumberBackColor()); }},
};

std::string_view Trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

bool IsShownName(std::string_view name) {
    for (const ShownSetting& setting : Shown)
        if (name == setting.Name) return true;
    return false;
}

// A line's setting as the option that gives it: "--name=value", or for on and off "--name"
// and "--no-name".
std::string AsOption(std::string_view name, std::string_view value) {
    const std::string option = "--" + std::string(name);
    if (value == "on") return option;
    if (value == "off") return "--no-" + std::string(name);
    return option + "=" + std::string(value);
}

Result<CommandOptions> ParseOptions(std::vector<std::string> args) {
    std::vector<char*> argv{const_cast<char*>("cellweave-render")};
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    return ParseCommandLine(static_cast<int>(argv.size()) - 1, argv.data());
}

// The lines that are neither blank nor a "#" comment, with their numbers from 1.
std::vector<std::pair<int, std::string_view>> SettingLines(std::string_view text) {
    std::vector<std::pair<int, std::string_view>> lines;
    int number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = Trimmed(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++number;
        if (!line.empty() && line.front() != '#') lines.emplace_back(number, line);
    }
    return lines;
}

} // namespace

// A value whose ends are blank, or that starts with a quote, is shown in quotes, as the blanks
// around a value are not part of it when it is read back.
std::string QuotedWhereNeeded(const std::string& value) {
    const bool edges =
        !value.empty() && (value.front() == ' ' || value.front() == '\t' || value.back() == ' ' ||
                           value.back() == '\t' || value.front() == '"');
    return edges ? "\"" + value + "\"" : value;
}

// A value in quotes is what lies between them.
std::string_view Unquoted(std::string_view value) {
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        return value.substr(1, value.size() - 2);
    return value;
}

std::string FormatSettingsInForce(const GridSettings& settings) {
    std::string text;
    for (const ShownSetting& setting : Shown)
        text +=
            std::string(setting.Name) + " = " + QuotedWhereNeeded(setting.Value(settings)) + "\n";
    return text;
}

bool IsSettingsInForceText(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    const std::vector<std::pair<int, std::string_view>> lines = SettingLines(text);
    if (lines.empty()) return false;
    const std::string_view first = lines.front().second;
    const std::size_t equals = first.find('=');
    if (equals == std::string_view::npos) return false;
    const std::string_view name = Trimmed(first.substr(0, equals));
    return !name.empty() && name.find_first_not_of("abcdefghijklmnopqrstuvwxyz-") == name.npos;
}

Result<SettingOverrides> ParseSettingsInForce(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    std::vector<std::string> args;
    for (const auto& [number, line] : SettingLines(text)) {
        const std::string where = "line " + DecimalText(number) + ": ";
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            return Result<SettingOverrides>::Failure(where + "\"" + std::string(line) +
                                                     "\" is not a \"name = value\" line");
        }
        const std::string_view name = Trimmed(line.substr(0, equals));
        const std::string_view value = Unquoted(Trimmed(line.substr(equals + 1)));
        if (!IsShownName(name)) {
            return Result<SettingOverrides>::Failure(where + "unknown setting \"" +
                                                     std::string(name) + "\"");
        }
        // Each line alone first, so that a bad value is told with its line.
        args.push_back(AsOption(name, value));
        if (const Result<CommandOptions> one = ParseOptions({args.back()}); !one)
            return Result<SettingOverrides>::Failure(where + one.Error());
    }
    // Together, a later line beats an earlier one, as a later option does.
    const Result<CommandOptions> all = ParseOptions(args);
    if (!all) return Result<SettingOverrides>::Failure(all.Error());
    return all->Overrides;
}

} // namespace cellweave
