// SPDX-License-Identifier: MIT
#include "files/SystemError.h"

#include <cstring>

namespace cellweave {

std::string SystemErrorText(int error) {
    // strerror keeps its text in shared storage; the reentrant form keeps the reason intact when
    // another thread reports a failure at the same moment.
    char buffer[256];
#if defined(__GLIBC__) && defined(_GNU_SOURCE)
    return strerror_r(error, buffer, sizeof buffer);
#else
    if (strerror_r(error, buffer, sizeof buffer) != 0)
        return "Unknown error " + std::to_string(error);
    return buffer;
#endif
}

std::string FileFailureText(std::string_view action, std::string_view path, int error) {
    std::string text = "Cannot ";
    text += action;
    text += " \"";
    text += path;
    text += "\": ";
    text += SystemErrorText(error);
    return text;
}

} // namespace cellweave
