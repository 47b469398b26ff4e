// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace cellweave {

// The named temporary files a signal handler must remove, kept in storage set aside in advance so
// that the handler neither allocates nor takes a lock.

// Returns the slot to give back, or -1 when the name is too long or every slot is taken (the file
// is then not removed on a signal, which loses nothing but tidiness).
int RegisterTemporaryFile(int folderFd, const std::string& name);

// Forgets the slot; a slot of -1 is ignored. Call before closing the folder's descriptor, or the
// handler could remove a file of that name from whatever folder reuses the number.
void UnregisterTemporaryFile(int slot);

// Async-signal-safe.
void RemoveRegisteredTemporaryFiles();

} // namespace cellweave
