// SPDX-License-Identifier: MIT
#pragma once

// Settings files as lines, for tests of the folders that read them: the default file's lines, to
// be edited as people edit them by hand, and joined back into the bytes of a file.

#include "settings/SettingsFile.h"

#include <string>
#include <vector>

namespace cellweave {

// The 38 lines "Save" writes for the defaults, without their ends.
inline std::vector<std::string> DefaultSettingsLines() {
    const std::string bytes = FormatSettingsFile(MakeSettingsFile(DefaultSettings));
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; (end = bytes.find("\r\n", start)) != std::string::npos;
         start = end + 2)
        lines.push_back(bytes.substr(start, end - start));
    return lines;
}

inline std::string JoinedLines(const std::vector<std::string>& lines, const char* end = "\r\n") {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + end;
    return bytes;
}

} // namespace cellweave
