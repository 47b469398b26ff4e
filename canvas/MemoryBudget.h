// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace cellweave {

// Bytes of fresh memory this process can have backed right now without the machine swapping
// itself to death or the out-of-memory killer stepping in: available memory and free swap, within
// the room left in every cgroup above the process and under the address-space limit.
std::uint64_t UsableMemoryBytes();

} // namespace cellweave
