// SPDX-License-Identifier: MIT
#pragma once

#include "canvas/MemoryBudget.h"

#include <cstdint>
#include <limits>
#include <string>

namespace cellweave {

inline constexpr std::uint64_t UnlimitedMemory = std::numeric_limits<std::uint64_t>::max();

// Below this an allocation is too small to be worth reading the limits for.
inline constexpr std::uint64_t LargeAllocationBytes = 1u << 20;

// Bytes of fresh memory this process can have backed right now without the machine swapping
// itself to death or the out-of-memory killer stepping in: available memory and free swap, within
// the room left in every cgroup (v1 and v2) above the process and under the address-space limit.
// The files are read below procRoot ("/proc") and cgroupRoot ("/sys/fs/cgroup"), so that tests
// can hand in fake ones; addressSpaceLimit is RLIMIT_AS, or UnlimitedMemory. A file that cannot
// be read or understood sets no bound of its own: the other sources still apply.
std::uint64_t UsableMemoryBytes(const std::string& procRoot, const std::string& cgroupRoot,
                                std::uint64_t addressSpaceLimit);

} // namespace cellweave
