// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

namespace cellweave {

// How many threads the work that splits over cores (rendering, PNG compression) runs on:
// CELLWEAVE_THREADS when it holds a positive integer, otherwise the CPUs this process may run on.
int WorkerThreads();

// The thread count a CELLWEAVE_THREADS value asks for: a positive decimal integer and nothing
// else ("4"; not "", "0", "-2", "+2", "2x" or " 2"). More than MaxWorkerThreads counts as that.
std::optional<int> ParseThreadCount(const char* text);

inline constexpr int MaxWorkerThreads = 256;

} // namespace cellweave
