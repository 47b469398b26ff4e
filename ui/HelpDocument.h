// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

namespace cellweave {

// The help document to open: "Help/Help.pdf" below the working folder first, then the one
// installed with the program (<prefix>/share/cellweave/Help beside <prefix>/bin) or, for a
// program run from the build tree, the build's own Help folder beside its ui folder. Nothing
// when none of them exists.
std::optional<std::string> FindHelpDocument(const std::string& workingFolder,
                                            const std::string& programFolder);

} // namespace cellweave
