// SPDX-License-Identifier: MIT
#pragma once

#include "common/ByteSink.h"
#include "common/Result.h"

#include <cstddef>
#include <string>
#include <vector>

namespace cellweave {

enum class TemporaryFile {
    // An unnamed file (O_TMPFILE) where the file system offers one, so that a killed run leaves
    // nothing behind; a named one otherwise.
    UnnamedWherePossible,
    // Always a named file beside the target, removed on failure and, where the program asks for
    // it, on a signal.
    Named,
};

// Writes a file so that the previous file of that name survives every failure: the bytes go to
// a fresh file beside the target, which replaces the target by a rename only once it is complete
// and on disk. Until Commit succeeds, destroying the writer removes the fresh file.
//
// A process killed outright (SIGKILL) between naming its fresh file and the rename leaves it
// behind as ".NAME.xxxxxxxx.tmp". Every fresh file is locked (flock) until its rename, and Open
// removes the files of that pattern in the target's folder that no live writer holds: the
// leftovers of killed saves, and nothing else.
//
// What is not a regular file (a device, a FIFO, a socket, a link to an open descriptor such as
// /dev/stdout) is never replaced: the bytes are written into it, as a shell's ">" would write
// them, and a failure there cannot be undone.
class AtomicFileWriter final : public ByteSink {
  public:
    explicit AtomicFileWriter(TemporaryFile temporary = TemporaryFile::UnnamedWherePossible)
        : temporaryKind_(temporary) {}
    ~AtomicFileWriter() override;
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Creates the fresh file in the target's folder, so that everything that can be known before
    // the first byte is known at once: a missing or unwritable folder, a name too long, a target
    // that is a folder, a file the caller could not write directly (read-only for its owner,
    // immutable or append-only), a link the system's protected-symlink rule would not follow.
    Status Open(const std::string& path);

    // Writes are buffered. The first failure sticks: later writes and Commit report it again, so
    // a caller may check only the last call.
    Status Write(const void* data, std::size_t size) override;

    // Flushes, syncs and closes the fresh file, renames it over the target and syncs the folder.
    // A folder that cannot be synced does not fail the save, whose file is in place by then; it
    // leaves a Warning.
    Status Commit();

    // Drops the fresh file; the target stays as it was.
    void Discard();

    // Whether a step has failed: the reason of every later call is then the writer's own.
    bool Failed() const { return !error_.empty(); }

    // Set by a Commit that succeeded with a reservation the user may want to hear about.
    const std::string& Warning() const { return warning_; }

    const std::string& TargetPath() const { return targetPath_; }
    // Empty while the fresh file has no name, and when the target is written into directly.
    const std::string& TemporaryPath() const { return temporaryPath_; }

  private:
    Status Fail(const std::string& what, int error);
    Status FlushBuffer();
    Status WriteAll(const unsigned char* data, std::size_t size);
    Status OpenStream(const std::string& path);
    Status OpenFolder();
    Status CreateTemporary();
    bool CreateUnnamedTemporary();
    Status CreateNamedTemporary();
    Status LinkUnnamedTemporary();
    Status CommitStream();
    void SyncFolder();
    void ForgetTemporaryName();
    void LockFreshFile();
    void RemoveLeftoverFreshFiles();

    TemporaryFile temporaryKind_;
    std::string targetPath_; // as the caller named it, for failure texts
    std::string finalName_;  // what the rename replaces in folderFd_: links resolved
    std::string finalFolder_;
    int folderFd_ = -1;
    int fd_ = -1;
    int lockFd_ = -1;     // holds the fresh file's lock from its creation until after the rename
    bool stream_ = false; // the target itself is open: no rename
    bool syncStream_ = false;   // a stream that keeps data, which fsync can put on disk
    bool unnamed_ = false;      // fd_ has no name until LinkUnnamedTemporary
    std::string temporaryName_; // in folderFd_; empty while there is no named fresh file
    std::string temporaryPath_;
    int cleanupSlot_ = -1;
    std::vector<unsigned char> buffer_;
    std::string error_;
    std::string warning_;
};

} // namespace cellweave
