// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <sys/stat.h>

namespace cellweave {

enum class TargetKind {
    Missing, // a new file is made
    Regular, // replaced by a complete new file
    Stream,  // a device, FIFO, socket or a descriptor's link: written into, never replaced
};

// What a write to a path would touch, with symbolic links followed as the system would follow
// them, or the errno of why it may not be touched.
struct WriteTarget {
    std::string path; // the file itself, or for a Stream the path to open
    TargetKind kind = TargetKind::Missing;
    struct stat info {};
    int error = 0;
};

WriteTarget FindWriteTarget(const std::string& path);

// Why a regular file may not be replaced by the caller, as errno, or 0 when it may be: a file the
// caller could not write directly is not replaced behind its back either.
int RefusalToReplace(const WriteTarget& target);

std::string FolderOf(const std::string& path);
std::string NameOf(const std::string& path);

} // namespace cellweave
