// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

namespace cellweave {

class Platform;
struct AppWindows;

// What the command classes share with the dispatcher that owns them.
struct CommandContext {
    Platform& Dialogs;
    AppWindows* Windows = nullptr; // none until the program has built them
    // Shows the creation failure and ends the program.
    std::function<void(const char* procedure, int line)> ReportCreationFailure;
    // A command that may have ended the program looks here before it goes on.
    std::function<bool()> Ended;
};

} // namespace cellweave
