// SPDX-License-Identifier: MIT
#include "ui/HelpDocument.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace cellweave {

std::optional<std::string> FindHelpDocument(const std::string& workingFolder,
                                            const std::string& programFolder) {
    namespace fs = std::filesystem;
    std::vector<fs::path> candidates{fs::path(workingFolder) / "Help" / "Help.pdf"};
    if (!programFolder.empty()) {
        const fs::path parent = fs::path(programFolder).parent_path();
        candidates.push_back(parent / "share" / "cellweave" / "Help" / "Help.pdf");
        candidates.push_back(parent / "Help" / "Help.pdf");
    }
    for (const fs::path& candidate : candidates) {
        std::error_code error;
        if (fs::is_regular_file(candidate, error)) return candidate.lexically_normal().string();
    }
    return std::nullopt;
}

} // namespace cellweave
