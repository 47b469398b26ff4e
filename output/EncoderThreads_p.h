// SPDX-License-Identifier: MIT
#pragma once

#include "common/WorkerThreads.h"

namespace cellweave {

// The PNG encoder compresses on as many threads as the renderer draws on.
inline int EncoderThreads() {
    return WorkerThreads();
}

} // namespace cellweave
