// SPDX-License-Identifier: MIT
#pragma once

namespace cellweave {

// For a command-line program: on SIGINT, SIGTERM or SIGHUP, removes the named temporary files of
// writers that have not finished and ends the process with 128 + the signal's number, the code a
// shell gives a program ended by that signal. A signal the program was started ignoring (as
// nohup does with SIGHUP) stays ignored.
void InstallTemporaryFileCleanup();

} // namespace cellweave
