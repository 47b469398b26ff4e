// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace cellweave {

// The system's sentence for an errno value, such as "No space left on device".
std::string SystemErrorText(int error);

// A failure reason naming the file and the system's cause:
// Cannot <action> "<path>": <reason>
std::string FileFailureText(std::string_view action, std::string_view path, int error);

} // namespace cellweave
