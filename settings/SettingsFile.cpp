// SPDX-License-Identifier: MIT
#include "settings/SettingsFile.h"

#include "common/Assert.h"
#include "common/Numbers.h"
#include "settings/SettingChanges.h"
#include "settings/SettingsLines_p.h"
#include "settings/Windows1252_p.h"

#include <type_traits>
#include <vector>

namespace cellweave {
namespace {

std::string TextLine(std::string_view utf8) {
    std::string bytes = Utf8ToWindows1252(utf8);
    for (char& c : bytes) {
        if (c == '\r' || c == '\n') c = '?';
    }
    return bytes;
}

} // namespace

std::vector<std::string_view> SplitSettingsLines(std::string_view bytes) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    std::size_t at = 0;
    while (at < bytes.size() && lines.size() < SettingsFileLines) {
        const char c = bytes[at];
        if (c != '\r' && c != '\n') {
            ++at;
            continue;
        }
        lines.push_back(bytes.substr(start, at - start));
        at += (c == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n') ? 2 : 1;
        start = at;
    }
    // The last line may lack its end.
    if (lines.size() < SettingsFileLines && start < bytes.size()) {
        lines.push_back(bytes.substr(start));
    }
    return lines;
}

SettingsFile MakeSettingsFile(const GridSettings& settings) {
    SettingsFile file;
    PutSettingChanges(EverySetting(settings), file);
    return file;
}

const std::vector<LineKind>& SettingsLineKinds() {
    static const std::vector<LineKind> kinds = [] {
        std::vector<LineKind> all;
        SettingsFile file;
        VisitSettingsLines(file, [&](LineKind kind, const auto&) { all.push_back(kind); });
        CELLWEAVE_ASSERT(all.size() == SettingsFileLines);
        return all;
    }();
    return kinds;
}

GridSettings DeriveGridSettings(const SettingsFile& file) {
    const StoredSettings& stored = file.Stored;
    const ControlStates& controls = file.Controls;
    GridSettings settings;
    settings.Orientation = stored.Orientation;
    settings.HexSide = stored.HexSide;
    settings.HexesPerRow = stored.HexesPerRow;
    settings.HexesPerColumn = stored.HexesPerColumn;
    settings.AntiAlias = controls.AntiAliasCheck;
    settings.IndentFirst = controls.IndentFirstCheck;
    settings.CenterMarkers = controls.CenterMarkersCheck;
    settings.MarkerStyle = controls.DotsOption ? MarkerStyle::Dots : MarkerStyle::Crosshairs;
    settings.Sideless = controls.SidelessCheck;
    settings.StubSize = controls.StubSizeSpinNumber;
    settings.LineThickness = stored.LineThickness;
    settings.Numbering = controls.NumberingCheck;
    settings.NumberingScheme = stored.NumberingScheme;
    settings.NumbersAtBottom = controls.NumbersAtBottomCheck;
    settings.FirstRow = stored.FirstRow;
    settings.FirstColumn = stored.FirstColumn;
    // The renderer parses the gap field's text, which loading sets to the decimal form of line
    // 30; parsing that gives back line 30's number for every 32-bit value.
    settings.NumberingGap = stored.NumberingGap;
    settings.Colors = stored.Colors;
    settings.NumberFont = stored.NumberFont;
    return settings;
}

std::string FormatSettingsFile(const SettingsFile& file) {
    std::string bytes;
    VisitSettingsLines(file, [&](LineKind, const auto& value) {
        if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::string>) {
            bytes += TextLine(value);
        } else {
            // Flags give 1 or 0, and colours their signed form.
            bytes += DecimalText(static_cast<std::int32_t>(value));
        }
        bytes += "\r\n";
    });
    return bytes;
}

SettingsFile ParseSettingsFile(std::string_view bytes) {
    std::vector<std::string_view> lines = SplitSettingsLines(bytes);
    lines.resize(SettingsFileLines);
    SettingsFile file;
    std::size_t at = 0;
    VisitSettingsLines(file, [&](LineKind, auto& value) {
        const std::string_view line = lines[at++];
        using Value = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<Value, std::string>) {
            value = Windows1252ToUtf8(line);
        } else {
            // A flag is set by any number but 0.
            value = static_cast<Value>(ParseNumber(line));
        }
    });
    return file;
}

} // namespace cellweave
