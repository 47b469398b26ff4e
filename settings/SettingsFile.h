// SPDX-License-Identifier: MIT
#pragma once

#include "common/Color.h"
#include "common/Result.h"
#include "render/GridSettings.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace cellweave {

inline constexpr const char* SettingsFileName = "VKZ.dat";
inline constexpr int SettingsFileLines = 38;

// The settings that the program keeps as stored values, each on its own line of the file.
// Texts are UTF-8 here.
struct StoredSettings {
    cellweave::Orientation Orientation{};         // line 1
    std::int32_t HexSide = 0;                     // line 4
    std::int32_t HexesPerRow = 0;                 // line 6
    std::int32_t HexesPerColumn = 0;              // line 8
    std::int32_t LineThickness = 0;               // line 17
    cellweave::NumberingScheme NumberingScheme{}; // line 20
    std::string FirstRow;                         // line 28
    std::string FirstColumn;                      // line 29
    std::int32_t NumberingGap = 0;                // line 30
    std::array<Color, ColorCount> Colors{};       // lines 31 to 35, in ColorIndex order
    NumberFontSpec NumberFont{.Face = "", .Size = 0, .Style = 0}; // lines 36 to 38

    bool operator==(const StoredSettings&) const = default;
};

// What the main window's controls show, which the file keeps apart from the stored values: a
// spin box's text may differ from its stored value until its next event, and several settings
// live only in their controls. Texts are UTF-8 here.
struct ControlStates {
    bool VerticalOption = false;                  // line 2
    bool HorizontalOption = false;                // line 3
    std::string HexSideSpinText;                  // line 5
    std::string HexesPerRowSpinText;              // line 7
    std::string HexesPerColumnSpinText;           // line 9
    bool AntiAliasCheck = false;                  // line 10
    bool IndentFirstCheck = false;                // line 11
    bool CenterMarkersCheck = false;              // line 12
    bool DotsOption = false;                      // line 13
    bool CrosshairsOption = false;                // line 14
    bool SidelessCheck = false;                   // line 15
    std::int32_t StubSizeSpinNumber = 0;          // line 16
    std::string LineThicknessSpinText;            // line 18
    bool NumberingCheck = false;                  // line 19
    std::array<bool, 6> NumberingSchemeOptions{}; // lines 21 to 26, options 1 to 6
    bool NumbersAtBottomCheck = false;            // line 27

    bool operator==(const ControlStates&) const = default;
};

// Everything one settings file holds. A value-initialised SettingsFile is what a file of 38
// empty lines reads as: numbers 0, texts empty, flags clear, colours Transparent.
struct SettingsFile {
    StoredSettings Stored;
    ControlStates Controls;

    bool operator==(const SettingsFile&) const = default;
};

// The file the window would save right after these settings were put in force: every control
// agrees with its stored value.
SettingsFile MakeSettingsFile(const GridSettings& settings);

// The settings a rendering right after loading the file uses: stored values where the program
// keeps them, the control states for the settings it reads from the controls. The numbering gap
// comes from line 30, whose decimal form loading puts into the gap field the renderer reads.
GridSettings DeriveGridSettings(const SettingsFile& file);

// The 38 lines, each ending in CR LF; numbers in decimal, flags "1" or "0", colours as signed
// 32-bit numbers, texts in Windows-1252. A CR or LF inside a text, which the line format cannot
// carry, is written as "?" like any other character the file cannot hold.
std::string FormatSettingsFile(const SettingsFile& file);

// Reads file bytes the way loading does, never failing: lines end at CR, LF or CR LF; missing
// lines read as empty and lines past 38 are ignored; number lines go through ParseNumber, so
// "12x" reads as 12 and "" as 0. A flag line counts as set when ParseNumber gives anything but
// 0, so "1", " 1" and "2" all set it and "", "0" and "x" clear it; it is written back as "1" or
// "0".
SettingsFile ParseSettingsFile(std::string_view bytes);

// The settings file in the current working directory.
Result<std::string> DefaultSettingsPath();

// Replaces the file only with a complete new one; on failure the previous file stays as it was
// and the reason names the path and the system's cause.
Status SaveSettingsFile(const std::string& path, const SettingsFile& file);

// How far a read of settings goes: until the 38 lines are complete, as loading reads, or on to
// the limit, for a caller that judges what lies past them too.
enum class ReadUntil { LinesComplete, Limit };

// The bytes loading reads: the whole file, or as far as its 38 lines reach, and no more than
// maxBytes, since a file without line ends such as a device that never ends would otherwise be
// read until memory runs out. Fails with the path and the system's cause when the file cannot be
// opened or read.
Result<std::string> ReadSettingsFileBytes(const std::string& path, std::size_t maxBytes = SIZE_MAX,
                                          ReadUntil until = ReadUntil::LinesComplete);

// The same from an open descriptor, such as standard input; name is for failure texts.
Result<std::string> ReadSettingsBytes(int fd, const std::string& name, std::size_t maxBytes,
                                      ReadUntil until);

// Fails with the path and the system's cause when the file cannot be opened or read, and at
// once, without waiting on it, when the path is anything but a regular file (a FIFO, a device,
// a folder).
Result<SettingsFile> LoadSettingsFile(const std::string& path);

} // namespace cellweave
