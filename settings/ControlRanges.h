// SPDX-License-Identifier: MIT
#pragma once

#include "render/GridSettings.h"

#include <string>
#include <vector>

namespace cellweave {

// A settings file may hold any number; the window's spin boxes bound what a user can set. Before
// a grid is drawn from the settings, both programs bring the side, the counts, the line thickness
// and the stub size into those ranges: a value above its control's maximum becomes the maximum,
// a side of 1 to 4 becomes 5 (below 1 the renderer refuses the grid with the window's own text),
// and a stub size below 5 becomes 5; the stub size only for sideless hexes, which alone draw it.
// One text per value changed, such as "line thickness 100000 read as 9".
std::vector<std::string> BringIntoControlRanges(GridSettings& settings);

// The same for the counts the window keeps apart from the settings it draws.
std::int32_t CountWithinControlRange(std::int32_t count);

} // namespace cellweave
