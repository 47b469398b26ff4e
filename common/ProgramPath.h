// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>

namespace cellweave {

// The absolute path of the running program, written into buffer with a terminating NUL; returns
// its length, or 0 when the system cannot tell (then the buffer holds ""). Allocates nothing, so
// the fault handler can use it.
std::size_t ReadProgramPath(char* buffer, std::size_t size);

// The same as a string, empty when unknown.
std::string ProgramPath();

// The folder the program's file is in, empty when unknown: where its helpers are installed.
std::string ProgramFolder();

} // namespace cellweave
