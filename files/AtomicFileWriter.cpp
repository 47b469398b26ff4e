#include "files/AtomicFileWriter.h"

#include "files/SystemError.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace cellweave {
namespace {

constexpr std::size_t BufferSize = 256 * 1024;

// Long enough that a name of any length still leaves room for the suffix within NAME_MAX.
constexpr std::size_t MaxNameStemBytes = 200;

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Saving through a symbolic link (a settings file kept elsewhere, say) replaces the file the link
// points to and keeps the link.
std::string ResolveLink(const std::string& path) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return path; // a dangling link is replaced itself
    std::string result = resolved;
    std::free(resolved);
    return result;
}

std::string RandomSuffix() {
    thread_local std::mt19937_64 generator{
        std::random_device{}() ^ static_cast<std::uint64_t>(getpid()) ^
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())};
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string suffix(8, ' ');
    for (char& c : suffix) c = Letters[generator() % (sizeof Letters - 1)];
    return suffix;
}

} // namespace

AtomicFileWriter::~AtomicFileWriter() {
    Discard();
}

Status AtomicFileWriter::Open(const std::string& path) {
    Discard();
    error_.clear();
    targetPath_ = path;
    finalPath_ = ResolveLink(path);

    // Refuse a folder before anything is written: the rename would only fail at the very end,
    // after a possibly long encoding.
    mode_t mode = 0644;
    bool keepMode = false;
    struct stat existing;
    if (stat(finalPath_.c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode)) return Fail("write", EISDIR);
        mode = existing.st_mode & 07777;
        keepMode = true;
    }

    const std::string folder = FolderOf(finalPath_);
    std::string stem = NameOf(finalPath_).substr(0, MaxNameStemBytes);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = folder + "/." + stem + "." + RandomSuffix() + ".tmp";
        const int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            fd_ = fd;
            temporaryPath_ = std::move(candidate);
            break;
        }
        if (errno != EEXIST) return Fail("create", errno);
    }
    if (fd_ < 0) return Fail("create", EEXIST);

    // The replacement keeps the permissions the user gave the old file.
    if (keepMode && fchmod(fd_, mode) != 0) return Fail("create", errno);

    buffer_.reserve(BufferSize);
    return Status::Ok();
}

Status AtomicFileWriter::Write(const void* data, std::size_t size) {
    if (!error_.empty()) return Status::Failure(error_);
    if (fd_ < 0) return Fail("write", EBADF);
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (buffer_.size() + size > BufferSize) {
        if (Status flushed = FlushBuffer(); !flushed) return flushed;
        if (size >= BufferSize) return WriteAll(bytes, size);
    }
    buffer_.insert(buffer_.end(), bytes, bytes + size);
    return Status::Ok();
}

Status AtomicFileWriter::Commit() {
    if (!error_.empty()) return Status::Failure(error_);
    if (fd_ < 0) return Fail("write", EBADF);
    if (Status flushed = FlushBuffer(); !flushed) return flushed;

    // Without the sync a crash soon after the rename could leave an empty file where the old one
    // was: the rename may reach the disk before the data.
    if (fsync(fd_) != 0) return Fail("write", errno);
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) return Fail("write", errno);
    if (rename(temporaryPath_.c_str(), finalPath_.c_str()) != 0) return Fail("replace", errno);
    temporaryPath_.clear();

    // The new file is in place from here on; a failed folder sync still means the replacement may
    // not survive a crash, so it is reported. Some file systems cannot sync a folder at all.
    const int folder = open(FolderOf(finalPath_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return Fail("sync the folder of", errno);
    const int synced = fsync(folder);
    const int syncError = errno;
    close(folder);
    if (synced != 0 && syncError != EINVAL && syncError != ENOTSUP) {
        return Fail("sync the folder of", syncError);
    }
    return Status::Ok();
}

void AtomicFileWriter::Discard() {
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
    if (!temporaryPath_.empty()) {
        unlink(temporaryPath_.c_str());
        temporaryPath_.clear();
    }
    buffer_.clear();
}

Status AtomicFileWriter::Fail(const std::string& action, int error) {
    Discard();
    error_ = FileFailureText(action, targetPath_, error);
    return Status::Failure(error_);
}

Status AtomicFileWriter::FlushBuffer() {
    if (buffer_.empty()) return Status::Ok();
    Status written = WriteAll(buffer_.data(), buffer_.size());
    buffer_.clear();
    return written;
}

Status AtomicFileWriter::WriteAll(const unsigned char* data, std::size_t size) {
    while (size > 0) {
        // Linux moves at most about 2 GiB per call anyway; asking for less keeps the count exact.
        const std::size_t chunk = std::min<std::size_t>(size, std::size_t{1} << 30);
        const ssize_t written = write(fd_, data, chunk);
        if (written < 0) {
            if (errno == EINTR) continue;
            return Fail("write", errno);
        }
        if (written == 0) return Fail("write", ENOSPC);
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return Status::Ok();
}

} // namespace cellweave
