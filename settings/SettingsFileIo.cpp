// SPDX-License-Identifier: MIT
#include "settings/SettingsFile.h"

#include "files/AtomicFileWriter.h"
#include "files/SystemError.h"
#include "settings/SettingsLines_p.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace cellweave {
namespace {

// Every line end is one or two of these bytes, so once this many have been read the 38 lines
// are complete and the rest of the file, which loading ignores, need not be read.
constexpr int LineEndBytesForAllLines = 2 * (SettingsFileLines + 1);

// A settings file is a few hundred bytes. What has not ended its lines by far more than that (a
// stray image, /dev/zero) is not one, and reading it whole could take all memory; what follows
// complete lines is never read.
constexpr std::size_t MaxSettingsBytes = 64 * 1024;

// Lines ended by CR, LF or CR LF.
int CompleteLines(std::string_view bytes) {
    int lines = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n' ||
            (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')))
            ++lines;
    }
    return lines;
}

} // namespace

Result<std::string> DefaultSettingsPath() {
    char* folder = getcwd(nullptr, 0);
    if (folder == nullptr) {
        return Result<std::string>::Failure("Cannot find the current folder: " +
                                            SystemErrorText(errno));
    }
    std::string path = folder;
    std::free(folder);
    if (path.empty() || path.back() != '/') path += '/';
    path += SettingsFileName;
    return path;
}

Status SaveSettingsFile(const std::string& path, const SettingsFile& file) {
    const std::string bytes = FormatSettingsFile(file);
    AtomicFileWriter writer;
    if (Status opened = writer.Open(path); !opened) return opened;
    if (Status written = writer.Write(bytes.data(), bytes.size()); !written) return written;
    return writer.Commit();
}

Result<std::string> ReadSettingsBytes(int fd, const std::string& name, std::size_t maxBytes,
                                      ReadUntil until) {
    std::string bytes;
    int lineEndBytes = 0;
    char chunk[16384];
    while ((until == ReadUntil::Limit || lineEndBytes < LineEndBytesForAllLines) &&
           bytes.size() < maxBytes) {
        const ssize_t got = read(fd, chunk, std::min(sizeof chunk, maxBytes - bytes.size()));
        if (got < 0) {
            if (errno == EINTR) continue;
            return Result<std::string>::Failure(FileFailureText("read", name, errno));
        }
        if (got == 0) break;
        bytes.append(chunk, static_cast<std::size_t>(got));
        for (ssize_t i = 0; i < got; ++i) lineEndBytes += chunk[i] == '\r' || chunk[i] == '\n';
    }
    return bytes;
}

Result<std::string> ReadSettingsFileBytes(const std::string& path, std::size_t maxBytes,
                                          ReadUntil until) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Result<std::string>::Failure(FileFailureText("open", path, errno));
    Result<std::string> bytes = ReadSettingsBytes(fd, path, maxBytes, until);
    close(fd);
    return bytes;
}

std::optional<std::string> LoadingRefusal(std::string_view bytes) {
    // Judged on what loading reads of them, so that a caller that read on judges alike.
    bytes = bytes.substr(0, MaxSettingsBytes + 1);
    if (bytes.size() <= MaxSettingsBytes || CompleteLines(bytes) >= SettingsFileLines)
        return std::nullopt;
    return "no " + std::to_string(SettingsFileLines) + " lines in its first " +
           std::to_string(MaxSettingsBytes) + " bytes";
}

Result<SettingsFile> LoadSettingsFile(const std::string& path) {
    // Opened without waiting: a FIFO would hold the window in open() until a writer came, and a
    // device could answer for ever. Only a regular file is a settings file to Load.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return Result<SettingsFile>::Failure(FileFailureText("open", path, errno));
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        if (S_ISDIR(info.st_mode))
            return Result<SettingsFile>::Failure(FileFailureText("open", path, EISDIR));
        return Result<SettingsFile>::Failure("Cannot read \"" + path +
                                             "\": it is not a regular file");
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    const Result<std::string> bytes =
        ReadSettingsBytes(fd, path, MaxSettingsBytes + 1, ReadUntil::LinesComplete);
    close(fd);
    if (!bytes) return Result<SettingsFile>::Failure(bytes.Error());
    if (const std::optional<std::string> refusal = LoadingRefusal(*bytes)) {
        return Result<SettingsFile>::Failure("Cannot read \"" + path +
                                             "\": it is not a settings file (" + *refusal + ")");
    }
    return ParseSettingsFile(*bytes);
}

} // namespace cellweave
