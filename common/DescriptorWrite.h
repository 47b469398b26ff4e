// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>

namespace cellweave {

// Writes every byte to an open descriptor: 0 once all are taken, or the errno of the write that
// failed. A pipe takes at most its capacity per write and a signal can cut a write short, so the
// write is repeated until all is taken; a write that takes nothing counts as a full device. The
// caller words the failure, since only it knows what was being written where.
[[nodiscard]] int WriteFully(int fd, const void* data, std::size_t size);

} // namespace cellweave
