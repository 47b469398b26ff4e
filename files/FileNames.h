// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace cellweave {

// Cuts the file name (the part after the last "/") before its first "." and appends the
// extension: "grid", "grid.bmp" and "grid.old.png" all become "grid.png" with ".png". A "." in a
// folder name is left alone, so the file always lands in the folder that was chosen.
std::string ReplaceExtension(std::string_view path, std::string_view extension);

} // namespace cellweave
