// SPDX-License-Identifier: MIT
#pragma once

#include "common/Result.h"
#include "settings/SettingsFile.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cellweave {

// Loading takes any bytes (a word where a number belongs reads as 0), which suits a window whose
// user sees the result at once. A script is better told that the file it named is not a settings
// file at all, such as a password file given by mistake.
struct SettingsLineFault {
    int Line = 0;        // from 1, as the file's lines are numbered
    std::string Problem; // "line 1 should hold the orientation (1 or 2), not \"root:x:0:0\""

    bool operator==(const SettingsLineFault&) const = default;
};

// The first line that does not hold what its place in the file calls for: a number line (flags
// included) that is more than a number with blanks around it, an orientation other than 1 or 2,
// a numbering scheme other than 1 to 6, a text with control characters, or a line missing from a
// file shorter than 38 lines. Lines past the 38th are not looked at, as loading ignores them.
std::optional<SettingsLineFault> FindFirstBadSettingsLine(std::string_view bytes);

// A settings file is about a kilobyte; a script's settings of more than this are something else.
inline constexpr std::size_t MaxSettingsSourceBytes = std::size_t{1} << 20;

// A file read as loading reads it, with what loading would have read leniently said line by line:
// "line 16: \"12x\" read as 12", "line 31: missing, read as 0".
struct LenientSettings {
    SettingsFile File;
    std::vector<std::string> Warnings;
};

// Reads any bytes that loading reads the way it reads them, so that a hand-edited file gives what
// it gives in the window, and refuses, with the reason, only what is no settings file at all:
// more than MaxSettingsSourceBytes, what loading itself refuses, control characters in the lines
// loading reads (binary bytes), or a first line and most number lines holding no number (a
// password file given by mistake), which is named by its first bad line.
Result<LenientSettings> ReadSettingsLeniently(std::string_view bytes);

} // namespace cellweave
