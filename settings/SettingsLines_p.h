// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>
#include <vector>

namespace cellweave {

// The lines of a settings file as loading sees them: ended by CR, LF or CR LF, the last one
// perhaps without its end, at most 38. Fewer when the file is shorter; loading reads the missing
// ones as empty, the check names the first one missing.
std::vector<std::string_view> SplitSettingsLines(std::string_view bytes);

} // namespace cellweave
