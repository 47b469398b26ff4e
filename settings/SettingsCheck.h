// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <string_view>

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

} // namespace cellweave
