// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <string>

namespace cellweave {

class Application;
class QtPlatform;

// Ways into the start-up that only test programs and the help's window picture use; the shipped
// program passes none and reads nothing of its own from its command line or environment.
struct ProgramHooks {
    std::string ReporterPath;                      // the report helper beside the program if empty
    QtPlatform* Platform = nullptr;                // Qt's own dialogs if null
    std::function<void(Application&)> BeforeStart; // e.g. a swatch factory that fails
    std::function<void(Application&)> AfterStart;  // e.g. a command to run from the event loop
};

// The whole program: the fault handler first, then Qt, the windows and the event loop until
// EndProgram. Returns the exit code: 0 after a confirmed quit, FailureExitCode after a report.
int RunProgram(int argc, char** argv, const ProgramHooks& hooks = {});

} // namespace cellweave
