// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace cellweave {

// Bytes of fresh memory this process can have backed right now without the machine swapping
// itself to death or the out-of-memory killer stepping in: available memory and free swap, within
// the room left in every cgroup above the process and under the address-space limit.
std::uint64_t UsableMemoryBytes();

// Whether an allocation of this many bytes, touched in full, can be backed. Small ones always
// can: failing those is left to std::bad_alloc.
bool CanBackFreshMemory(std::uint64_t bytes);

} // namespace cellweave
