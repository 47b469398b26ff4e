// SPDX-License-Identifier: MIT
#include "settings/SettingsFile.h"

#include "common/Numbers.h"
#include "settings/SettingsLines_p.h"
#include "settings/Windows1252_p.h"

#include <vector>

namespace cellweave {
namespace {

std::string FlagLine(bool set) {
    return set ? "1" : "0";
}

std::string NumberLine(std::int32_t value) {
    return DecimalText(value);
}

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
    StoredSettings& stored = file.Stored;
    stored.Orientation = settings.Orientation;
    stored.HexSide = settings.HexSide;
    stored.HexesPerRow = settings.HexesPerRow;
    stored.HexesPerColumn = settings.HexesPerColumn;
    stored.LineThickness = settings.LineThickness;
    stored.NumberingScheme = settings.NumberingScheme;
    stored.FirstRow = settings.FirstRow;
    stored.FirstColumn = settings.FirstColumn;
    stored.NumberingGap = settings.NumberingGap;
    stored.Colors = settings.Colors;
    stored.NumberFont = settings.NumberFont;

    ControlStates& controls = file.Controls;
    controls.VerticalOption = settings.Orientation == Orientation::Vertical;
    controls.HorizontalOption = settings.Orientation == Orientation::Horizontal;
    controls.HexSideSpinText = DecimalText(settings.HexSide);
    controls.HexesPerRowSpinText = DecimalText(settings.HexesPerRow);
    controls.HexesPerColumnSpinText = DecimalText(settings.HexesPerColumn);
    controls.AntiAliasCheck = settings.AntiAlias;
    controls.IndentFirstCheck = settings.IndentFirst;
    controls.CenterMarkersCheck = settings.CenterMarkers;
    controls.DotsOption = settings.MarkerStyle == MarkerStyle::Dots;
    controls.CrosshairsOption = !controls.DotsOption;
    controls.SidelessCheck = settings.Sideless;
    controls.StubSizeSpinNumber = settings.StubSize;
    controls.LineThicknessSpinText = DecimalText(settings.LineThickness);
    controls.NumberingCheck = settings.Numbering;
    for (int option = 0; option < 6; ++option) {
        controls.NumberingSchemeOptions[option] =
            static_cast<int>(settings.NumberingScheme) == option + 1;
    }
    controls.NumbersAtBottomCheck = settings.NumbersAtBottom;
    return file;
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
    const StoredSettings& stored = file.Stored;
    const ControlStates& controls = file.Controls;
    const std::string lines[SettingsFileLines] = {
        NumberLine(static_cast<std::int32_t>(stored.Orientation)),
        FlagLine(controls.VerticalOption),
        FlagLine(controls.HorizontalOption),
        NumberLine(stored.HexSide),
        TextLine(controls.HexSideSpinText),
        NumberLine(stored.HexesPerRow),
        TextLine(controls.HexesPerRowSpinText),
        NumberLine(stored.HexesPerColumn),
        TextLine(controls.HexesPerColumnSpinText),
        FlagLine(controls.AntiAliasCheck),
        FlagLine(controls.IndentFirstCheck),
        FlagLine(controls.CenterMarkersCheck),
        FlagLine(controls.DotsOption),
        FlagLine(controls.CrosshairsOption),
        FlagLine(controls.SidelessCheck),
        NumberLine(controls.StubSizeSpinNumber),
        NumberLine(stored.LineThickness),
        TextLine(controls.LineThicknessSpinText),
        FlagLine(controls.NumberingCheck),
        NumberLine(static_cast<std::int32_t>(stored.NumberingScheme)),
        FlagLine(controls.NumberingSchemeOptions[0]),
        FlagLine(controls.NumberingSchemeOptions[1]),
        FlagLine(controls.NumberingSchemeOptions[2]),
        FlagLine(controls.NumberingSchemeOptions[3]),
        FlagLine(controls.NumberingSchemeOptions[4]),
        FlagLine(controls.NumberingSchemeOptions[5]),
        FlagLine(controls.NumbersAtBottomCheck),
        TextLine(stored.FirstRow),
        TextLine(stored.FirstColumn),
        NumberLine(stored.NumberingGap),
        NumberLine(ColorToSigned(stored.Colors[0])),
        NumberLine(ColorToSigned(stored.Colors[1])),
        NumberLine(ColorToSigned(stored.Colors[2])),
        NumberLine(ColorToSigned(stored.Colors[3])),
        NumberLine(ColorToSigned(stored.Colors[4])),
        TextLine(stored.NumberFont.Face),
        NumberLine(stored.NumberFont.Size),
        NumberLine(stored.NumberFont.Style),
    };
    std::string bytes;
    for (const std::string& line : lines) {
        bytes += line;
        bytes += "\r\n";
    }
    return bytes;
}

SettingsFile ParseSettingsFile(std::string_view bytes) {
    std::vector<std::string_view> lines = SplitSettingsLines(bytes);
    lines.resize(SettingsFileLines);
    // Numbered as the lines of the file, from 1.
    const auto number = [&](int line) { return ParseNumber(lines[line - 1]); };
    const auto flag = [&](int line) { return number(line) != 0; };
    const auto text = [&](int line) { return Windows1252ToUtf8(lines[line - 1]); };

    SettingsFile file;
    StoredSettings& stored = file.Stored;
    ControlStates& controls = file.Controls;
    stored.Orientation = static_cast<Orientation>(number(1));
    controls.VerticalOption = flag(2);
    controls.HorizontalOption = flag(3);
    stored.HexSide = number(4);
    controls.HexSideSpinText = text(5);
    stored.HexesPerRow = number(6);
    controls.HexesPerRowSpinText = text(7);
    stored.HexesPerColumn = number(8);
    controls.HexesPerColumnSpinText = text(9);
    controls.AntiAliasCheck = flag(10);
    controls.IndentFirstCheck = flag(11);
    controls.CenterMarkersCheck = flag(12);
    controls.DotsOption = flag(13);
    controls.CrosshairsOption = flag(14);
    controls.SidelessCheck = flag(15);
    controls.StubSizeSpinNumber = number(16);
    stored.LineThickness = number(17);
    controls.LineThicknessSpinText = text(18);
    controls.NumberingCheck = flag(19);
    stored.NumberingScheme = static_cast<NumberingScheme>(number(20));
    for (int option = 0; option < 6; ++option) {
        controls.NumberingSchemeOptions[option] = flag(21 + option);
    }
    controls.NumbersAtBottomCheck = flag(27);
    stored.FirstRow = text(28);
    stored.FirstColumn = text(29);
    stored.NumberingGap = number(30);
    for (int index = 0; index < ColorCount; ++index) {
        stored.Colors[index] = ColorFromSigned(number(31 + index));
    }
    stored.NumberFont.Face = text(36);
    stored.NumberFont.Size = number(37);
    stored.NumberFont.Style = number(38);
    return file;
}

} // namespace cellweave
