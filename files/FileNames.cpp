// SPDX-License-Identifier: MIT
#include "files/FileNames.h"

namespace cellweave {

// Builds a path with a new extension by text alone, never touching the disk.
std::string ReplaceExtension(std::string_view path, std::string_view extension) {
    const std::size_t slash = path.rfind('/');
    const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    const std::size_t dot = path.find('.', nameStart);
    // Without a dot in the name, dot is npos and substr keeps the whole path.
    std::string result(path.substr(0, dot));
    result += extension;
    return result;
}

} // namespace cellweave
