// SPDX-License-Identifier: MIT
#pragma once

#include <cstdio>
#include <cstdlib>

// Contracts at the lowest level, where a broken one would write outside an image or read an
// empty result. They are checked in the sanitizer and Debug builds and compiled out of the
// optimised build, so no pixel loop pays for them there.
#if defined(CELLWEAVE_SANITIZE) || !defined(NDEBUG)
#define CELLWEAVE_ASSERTS_ACTIVE 1
#define CELLWEAVE_ASSERT(condition)                                                                \
    ((condition) ? static_cast<void>(0)                                                            \
                 : ::cellweave::AssertionFailed(#condition, __FILE__, __LINE__))
#else
#define CELLWEAVE_ASSERTS_ACTIVE 0
// sizeof keeps the condition compiled, so it cannot rot, but never evaluates it.
#define CELLWEAVE_ASSERT(condition) static_cast<void>(sizeof(!(condition)))
#endif

namespace cellweave {

inline constexpr bool AssertsActive = CELLWEAVE_ASSERTS_ACTIVE != 0;

[[noreturn]] inline void AssertionFailed(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: contract broken: %s\n", file, line, condition);
    std::abort();
}

} // namespace cellweave
