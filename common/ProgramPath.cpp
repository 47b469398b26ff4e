// SPDX-License-Identifier: MIT
#include "common/ProgramPath.h"

#include <unistd.h>

namespace cellweave {

std::size_t ReadProgramPath(char* buffer, std::size_t size) {
    if (size == 0) return 0;
    const ssize_t n = readlink("/proc/self/exe", buffer, size - 1);
    const std::size_t length = n > 0 ? static_cast<std::size_t>(n) : 0;
    buffer[length] = '\0';
    return length;
}

std::string ProgramPath() {
    char path[4096];
    return std::string(path, ReadProgramPath(path, sizeof path));
}

std::string ProgramFolder() {
    const std::string path = ProgramPath();
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

} // namespace cellweave
