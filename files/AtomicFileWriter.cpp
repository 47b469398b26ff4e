// SPDX-License-Identifier: MIT
#include "files/AtomicFileWriter.h"

#include "common/DescriptorWrite.h"
#include "files/SystemError.h"
#include "files/TemporaryFileRegistry_p.h"
#include "files/WriteTarget_p.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace cellweave {
namespace {

constexpr std::size_t BufferSize = 256 * 1024;

// Long enough that a name of any length still leaves room for the suffix within NAME_MAX.
constexpr std::size_t MaxNameStemBytes = 200;

// A new file gets what a new file made by open(..., 0644) would get.
constexpr mode_t NewFileMode = 0644;

std::string RandomSuffix() {
    thread_local std::mt19937_64 generator{
        std::random_device{}() ^ static_cast<std::uint64_t>(getpid()) ^
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())};
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string suffix(8, ' ');
    for (char& c : suffix) c = Letters[generator() % (sizeof Letters - 1)];
    return suffix;
}

// The fresh file is made 0600 and given its final mode afterwards, so the umask has to be applied
// by hand. /proc tells it without changing it, which umask() cannot do safely with other
// threads running.
mode_t CurrentUmask() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    }
    const mode_t mask = umask(022);
    umask(mask);
    return mask;
}

// ".NAME.xxxxxxxx.tmp", where x is a small letter or a digit: what RandomSuffix makes.
bool IsFreshFileName(const std::string& name) {
    constexpr std::size_t Tail = 1 + 8 + 4; // ".xxxxxxxx.tmp"
    if (name.size() < 1 + 1 + Tail || name[0] != '.' || !name.ends_with(".tmp")) return false;
    const std::size_t dot = name.size() - Tail;
    if (name[dot] != '.') return false;
    for (std::size_t k = dot + 1; k < dot + 9; ++k) {
        const char c = name[k];
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

std::string DescriptorPath(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

} // namespace

AtomicFileWriter::~AtomicFileWriter() {
    Discard();
}

Status AtomicFileWriter::Open(const std::string& path) {
    Discard();
    error_.clear();
    warning_.clear();
    targetPath_ = path;

    const WriteTarget target = FindWriteTarget(path);
    if (target.error != 0) return Fail("write", target.error);
    if (target.kind == TargetKind::Stream) return OpenStream(target.path);
    if (target.kind == TargetKind::Regular) {
        if (const int refusal = RefusalToReplace(target); refusal != 0) {
            return Fail("write", refusal);
        }
    }

    finalFolder_ = FolderOf(target.path);
    finalName_ = NameOf(target.path);
    if (finalName_.empty()) return Fail("write", EISDIR);
    if (Status opened = OpenFolder(); !opened) return opened;
    RemoveLeftoverFreshFiles();
    if (Status created = CreateTemporary(); !created) return created;
    LockFreshFile();

    // A replacement keeps what the user gave the old file, as far as the caller may give it.
    const bool replacing = target.kind == TargetKind::Regular;
    if (replacing) {
        if (target.info.st_uid != geteuid() || target.info.st_gid != getegid()) {
            if (fchown(fd_, target.info.st_uid, target.info.st_gid) != 0) {
                [[maybe_unused]] const int groupOnly = fchown(fd_, -1, target.info.st_gid);
            }
        }
    }
    // After the owner: a change of owner clears the set-user-ID and set-group-ID bits.
    const mode_t mode = replacing ? target.info.st_mode & 07777 : NewFileMode & ~CurrentUmask();
    if (fchmod(fd_, mode) != 0) return Fail("create", errno);

    buffer_.reserve(BufferSize);
    return Status::Ok();
}

Status AtomicFileWriter::OpenStream(const std::string& path) {
    // As a shell's ">" opens it: a FIFO waits here for its reader.
    const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return Fail("write", errno);
    fd_ = fd;
    stream_ = true;
    struct stat info;
    syncStream_ = fstat(fd, &info) == 0 && (S_ISREG(info.st_mode) || S_ISBLK(info.st_mode));
    buffer_.reserve(BufferSize);
    return Status::Ok();
}

Status AtomicFileWriter::OpenFolder() {
    folderFd_ = open(finalFolder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder the caller may write to but not list still takes the file; only its sync is lost.
    if (folderFd_ < 0 && errno == EACCES) {
        folderFd_ = open(finalFolder_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    if (folderFd_ < 0) return Fail("create", errno);
    // An unnamed fresh file is never checked against the name, so the name is checked here
    // rather than by the rename at the very end.
    struct statfs info;
    if (fstatfs(folderFd_, &info) == 0 && info.f_namelen > 0 &&
        finalName_.size() > static_cast<std::size_t>(info.f_namelen)) {
        return Fail("create", ENAMETOOLONG);
    }
    return Status::Ok();
}

Status AtomicFileWriter::CreateTemporary() {
    if (temporaryKind_ == TemporaryFile::UnnamedWherePossible && CreateUnnamedTemporary()) {
        return Status::Ok();
    }
    return CreateNamedTemporary();
}

bool AtomicFileWriter::CreateUnnamedTemporary() {
    // Any refusal falls back to a named file, which then gives the reason if it fails as well.
    const int fd = openat(folderFd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // Linking it in at the end goes through /proc; without /proc a named file is safer.
    struct stat info;
    if (stat(DescriptorPath(fd).c_str(), &info) != 0) {
        close(fd);
        return false;
    }
    fd_ = fd;
    unnamed_ = true;
    return true;
}

Status AtomicFileWriter::CreateNamedTemporary() {
    const std::string stem = finalName_.substr(0, MaxNameStemBytes);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = "." + stem + "." + RandomSuffix() + ".tmp";
        const int fd =
            openat(folderFd_, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            fd_ = fd;
            cleanupSlot_ = RegisterTemporaryFile(folderFd_, candidate);
            temporaryPath_ = finalFolder_ + "/" + candidate;
            temporaryName_ = std::move(candidate);
            return Status::Ok();
        }
        if (errno != EEXIST) return Fail("create", errno);
    }
    return Fail("create", EEXIST);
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
    if (stream_) return CommitStream();

    // Without the sync a crash soon after the rename could leave an empty file where the old one
    // was: the rename may reach the disk before the data.
    if (fsync(fd_) != 0) return Fail("write", errno);
    if (unnamed_) {
        if (Status linked = LinkUnnamedTemporary(); !linked) return linked;
    }
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) return Fail("write", errno);

    // Something put at the name since Open that is not a file is not ours to replace.
    struct stat now;
    if (fstatat(folderFd_, finalName_.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
        !S_ISREG(now.st_mode) && !S_ISLNK(now.st_mode)) {
        return Fail("replace", S_ISDIR(now.st_mode) ? EISDIR : EEXIST);
    }
    if (renameat(folderFd_, temporaryName_.c_str(), folderFd_, finalName_.c_str()) != 0) {
        return Fail("replace", errno);
    }
    ForgetTemporaryName();
    SyncFolder();
    Discard();
    return Status::Ok();
}

Status AtomicFileWriter::LinkUnnamedTemporary() {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate =
            "." + finalName_.substr(0, MaxNameStemBytes) + "." + RandomSuffix() + ".tmp";
        // Registered first: a signal between the link and the rename must still remove it.
        cleanupSlot_ = RegisterTemporaryFile(folderFd_, candidate);
        int linked = linkat(AT_FDCWD, DescriptorPath(fd_).c_str(), folderFd_, candidate.c_str(),
                            AT_SYMLINK_FOLLOW);
        if (linked != 0 && errno == ENOENT) {
            linked = linkat(fd_, "", folderFd_, candidate.c_str(), AT_EMPTY_PATH);
        }
        if (linked == 0) {
            unnamed_ = false;
            temporaryPath_ = finalFolder_ + "/" + candidate;
            temporaryName_ = candidate;
            return Status::Ok();
        }
        const int error = errno;
        UnregisterTemporaryFile(cleanupSlot_);
        cleanupSlot_ = -1;
        if (error != EEXIST) return Fail("replace", error);
    }
    return Fail("replace", EEXIST);
}

Status AtomicFileWriter::CommitStream() {
    // Pipes, terminals and character devices keep nothing to sync and refuse fsync.
    if (syncStream_ && fsync(fd_) != 0) return Fail("write", errno);
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0 && errno != EINTR) return Fail("write", errno);
    Discard();
    return Status::Ok();
}

void AtomicFileWriter::SyncFolder() {
    int error = 0;
    const int folder = openat(folderFd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        error = errno;
    } else {
        if (fsync(folder) != 0) error = errno;
        close(folder);
    }
    // Some file systems cannot sync a folder at all, and say so.
    if (error != 0 && error != EINVAL && error != ENOTSUP) {
        warning_ = FileFailureText("sync the folder of", targetPath_, error) +
                   " (the file is saved, but a crash now could still lose it)";
    }
}

// The lock lives on a second descriptor of the fresh file, so that it outlasts the close before
// the rename; a killed process loses it with its descriptors.
void AtomicFileWriter::LockFreshFile() {
    lockFd_ = fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (lockFd_ >= 0 && flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        close(lockFd_);
        lockFd_ = -1;
    }
}

void AtomicFileWriter::RemoveLeftoverFreshFiles() {
    const int listFd = openat(folderFd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) return; // a folder that cannot be listed keeps its leftovers
    DIR* folder = fdopendir(listFd);
    if (folder == nullptr) {
        close(listFd);
        return;
    }
    while (const dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        if (!IsFreshFileName(name)) continue;
        const int fd = openat(folderFd_, name.c_str(),
                              O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat opened, named;
        // Only a regular file of ours that no writer holds, and still under that name.
        if (fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == geteuid() &&
            flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            fstatat(folderFd_, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
            unlinkat(folderFd_, name.c_str(), 0);
        }
        close(fd);
    }
    closedir(folder);
}

void AtomicFileWriter::ForgetTemporaryName() {
    UnregisterTemporaryFile(cleanupSlot_);
    cleanupSlot_ = -1;
    temporaryName_.clear();
    temporaryPath_.clear();
}

void AtomicFileWriter::Discard() {
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
    // Removed before it is forgotten, so that a signal in between finds nothing left to do
    // rather than a file left behind.
    if (!temporaryName_.empty()) unlinkat(folderFd_, temporaryName_.c_str(), 0);
    ForgetTemporaryName();
    if (lockFd_ >= 0) {
        close(lockFd_);
        lockFd_ = -1;
    }
    if (folderFd_ >= 0) {
        close(folderFd_);
        folderFd_ = -1;
    }
    stream_ = syncStream_ = unnamed_ = false;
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
    if (const int error = WriteFully(fd_, data, size); error != 0) return Fail("write", error);
    return Status::Ok();
}

} // namespace cellweave
