// SPDX-License-Identifier: MIT
#include "files/WriteTarget_p.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace cellweave {
namespace {

// The system's own limit on links in one path.
constexpr int MaxLinksFollowed = 40;

// The system's protected-symlink rule, applied whether or not the system enforces it: in a
// sticky folder anyone may write to, a link planted by someone else could point a save at any
// file the caller may write.
bool MayFollowLink(const std::string& folder, const struct stat& link) {
    struct stat info;
    if (stat(folder.c_str(), &info) != 0) return true; // the write itself reports the folder
    const bool shared = (info.st_mode & S_ISVTX) != 0 && (info.st_mode & S_IWOTH) != 0;
    return !shared || link.st_uid == geteuid() || link.st_uid == info.st_uid;
}

// A link in /proc (/proc/self/fd/1, where /dev/stdout leads) names an open descriptor, which may
// be a pipe or a terminal with no path at all: only the system can follow it.
bool IsDescriptorLink(const std::string& folder) {
    struct statfs info;
    return statfs(folder.c_str(), &info) == 0 && info.f_type == PROC_SUPER_MAGIC;
}

bool ReadLink(const std::string& path, std::string& into) {
    char buffer[PATH_MAX];
    const ssize_t length = readlink(path.c_str(), buffer, sizeof buffer);
    if (length < 0) return false;
    if (length == 0 || static_cast<std::size_t>(length) == sizeof buffer) {
        errno = ENAMETOOLONG;
        return false;
    }
    into.assign(buffer, static_cast<std::size_t>(length));
    return true;
}

// Append-only and immutable files: statx knows the flags without opening the file where the file
// system reports them; otherwise the flags are asked for on an open descriptor.
bool IsImmutableOrAppendOnly(const std::string& path) {
    constexpr auto Flags = STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND;
    struct statx info {};
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS, &info) == 0) {
        if ((info.stx_attributes & info.stx_attributes_mask & Flags) != 0) return true;
        if ((info.stx_attributes_mask & Flags) == Flags) return false;
    }
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    const bool known = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    close(fd);
    return known && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
}

} // namespace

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

WriteTarget FindWriteTarget(const std::string& path) {
    WriteTarget target;
    target.path = path;
    for (int followed = 0;; ++followed) {
        if (lstat(target.path.c_str(), &target.info) != 0) {
            if (errno != ENOENT) {
                target.error = errno;
            } else if (followed > 0) {
                // Saving through a dangling link replaces the link rather than creating a file
                // wherever it happens to point.
                target.path = path;
            }
            return target;
        }
        if (!S_ISLNK(target.info.st_mode)) break;
        const std::string folder = FolderOf(target.path);
        if (followed == MaxLinksFollowed) {
            target.error = ELOOP;
            return target;
        }
        if (!MayFollowLink(folder, target.info)) {
            target.error = EACCES;
            return target;
        }
        if (IsDescriptorLink(folder)) {
            target.kind = TargetKind::Stream;
            return target;
        }
        std::string next;
        if (!ReadLink(target.path, next)) {
            target.error = errno;
            return target;
        }
        target.path = next.front() == '/' ? next : folder + "/" + next;
    }
    if (S_ISDIR(target.info.st_mode)) target.error = EISDIR;
    target.kind = S_ISREG(target.info.st_mode) ? TargetKind::Regular : TargetKind::Stream;
    return target;
}

int RefusalToReplace(const WriteTarget& target) {
    // Write access as the caller's effective identity, as a shell's ">" is judged; an immutable
    // file is refused here too.
    if (faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) != 0) return errno;
    // Root passes every permission check, so a file whose owner took away their own write
    // permission is the only sign that it is meant to stay as it is.
    if (geteuid() == 0 && (target.info.st_mode & S_IWUSR) == 0) return EACCES;
    if (IsImmutableOrAppendOnly(target.path)) return EPERM;
    return 0;
}

} // namespace cellweave
