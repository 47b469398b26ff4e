// SPDX-License-Identifier: MIT
#pragma once

#include "common/Color.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cellweave {

// The colour a CSS colour name stands for (the 148 names of CSS Color Level 4, "rebeccapurple"
// among them; "transparent" is not a name here), in any letter case; none for other words.
std::optional<Color> NamedColor(std::string_view name);

// Every name, in small letters.
std::vector<std::string> ColorNames();

} // namespace cellweave
