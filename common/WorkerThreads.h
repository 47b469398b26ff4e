// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <optional>

namespace cellweave {

// How many threads the work that splits over cores (rendering, PNG compression) runs on:
// CELLWEAVE_THREADS when it holds a positive integer, otherwise the CPUs this process may run on.
int WorkerThreads();

// The thread count a CELLWEAVE_THREADS value asks for: a positive decimal integer and nothing
// else ("4"; not "", "0", "-2", "+2", "2x" or " 2"). More than MaxWorkerThreads counts as that.
std::optional<int> ParseThreadCount(const char* text);

inline constexpr int MaxWorkerThreads = 256;

// Runs work(0) .. work(parts - 1), each part on a thread of its own but part 0, which runs on
// the calling thread, and returns when all are done. A part no thread could be started for (an
// address-space limit leaves no room for a stack) is worked by the calling thread after its own,
// so the work is done, and its results are the same, however many threads there were.
void ShareOut(int parts, const std::function<void(int part)>& work);

} // namespace cellweave
