#pragma once

#include "common/ByteSink.h"
#include "common/Result.h"

#include <cstddef>
#include <string>
#include <vector>

namespace cellweave {

// Writes a file so that the previous file of that name survives every failure: the bytes go to
// a fresh file beside the target, which replaces the target by a rename only once it is complete
// and on disk. Until Commit succeeds, destroying the writer removes the fresh file.
class AtomicFileWriter final : public ByteSink {
  public:
    AtomicFileWriter() = default;
    ~AtomicFileWriter() override;
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Creates the fresh file in the target's folder. Fails at once, before anything is written,
    // when the folder is missing or not writable or the target is a folder.
    Status Open(const std::string& path);

    // Writes are buffered. The first failure sticks: later writes and Commit report it again, so
    // a caller may check only the last call.
    Status Write(const void* data, std::size_t size) override;

    // Flushes, syncs and closes the fresh file, renames it over the target and syncs the folder.
    Status Commit();

    // Drops the fresh file; the target stays as it was.
    void Discard();

    // Whether a step has failed: the reason of every later call is then the writer's own.
    bool Failed() const { return !error_.empty(); }

    const std::string& TargetPath() const { return targetPath_; }
    const std::string& TemporaryPath() const { return temporaryPath_; }

  private:
    Status Fail(const std::string& what, int error);
    Status FlushBuffer();
    Status WriteAll(const unsigned char* data, std::size_t size);

    std::string targetPath_; // as the caller named it, for failure texts
    std::string finalPath_;  // what the rename replaces: the target with symbolic links resolved
    std::string temporaryPath_;
    int fd_ = -1;
    std::vector<unsigned char> buffer_;
    std::string error_;
};

} // namespace cellweave
