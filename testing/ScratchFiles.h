// SPDX-License-Identifier: MIT
#pragma once

// Helpers for tests that write files: a private folder, whole-file reads and writes, a snapshot
// of a folder's contents, and running a write in a child: under a file-size limit to make it fail
// midway, or as an ordinary user.
// Header-only so that the settings tests can use them too.

#include "common/Result.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <iterator>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace cellweave::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class ScratchFolder {
  public:
    ScratchFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "cellweave-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << "could not prepare " << path;
}

// Every entry below the folder with the bytes of each file ("<folder>" for folders), so that a
// comparison shows a changed file, a left-over temporary file or a missing one.
inline std::map<std::string, std::string> SnapshotFolder(const std::string& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().lexically_relative(folder).string();
        entries[name] = entry.is_directory() ? "<folder>" : ReadBytes(entry.path().string());
    }
    return entries;
}

struct ChildOutcome {
    bool finished = false; // the child returned normally instead of crashing
    bool ok = false;
    std::string error;
};

// Runs the call in a forked child once prepare has set the child up (prepare returns an empty
// text, or why it could not), and brings back the call's result.
inline ChildOutcome RunInChild(const std::function<std::string()>& prepare,
                               const std::function<Status()>& call) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return {};
    const pid_t child = fork();
    if (child < 0) return {};
    if (child == 0) {
        close(pipeEnds[0]);
        std::string report = prepare();
        // An exception must not climb into the test framework, which would go on running the
        // remaining tests in the child; it ends the child as it would end a program.
        try {
            if (report.empty()) {
                const Status status = call();
                report = (status ? "1" : "0") + status.Error();
            }
        } catch (const std::exception& e) {
            report = std::string("uncaught exception: ") + e.what();
        }
        const char* data = report.data();
        std::size_t left = report.size();
        while (left > 0) {
            const ssize_t n = write(pipeEnds[1], data, left);
            if (n <= 0) break;
            data += n;
            left -= static_cast<std::size_t>(n);
        }
        _exit(0);
    }
    close(pipeEnds[1]);
    std::string report;
    char chunk[512];
    for (ssize_t n; (n = read(pipeEnds[0], chunk, sizeof chunk)) > 0;) report.append(chunk, n);
    close(pipeEnds[0]);
    int wstatus = 0;
    waitpid(child, &wstatus, 0);

    ChildOutcome outcome;
    outcome.finished = WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0 && !report.empty() &&
                       (report[0] == '0' || report[0] == '1');
    if (outcome.finished) {
        outcome.ok = report[0] == '1';
        outcome.error = report.substr(1);
    } else {
        outcome.error = report;
    }
    return outcome;
}

// Runs the call in a forked child whose files cannot grow past limitBytes. With SIGXFSZ ignored
// the write that crosses the limit fails with EFBIG, as a full disk would fail; unlike a
// read-only folder this also fails for root.
inline ChildOutcome RunWithFileSizeLimit(rlim_t limitBytes, const std::function<Status()>& call) {
    return RunInChild(
        [limitBytes] {
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{limitBytes, limitBytes};
            return std::string(setrlimit(RLIMIT_FSIZE, &limit) == 0 ? "" : "setrlimit failed");
        },
        call);
}

// A child's preparation that lets it map only headroomBytes more than it maps already.
inline std::function<std::string()> AddressSpaceHeadroom(std::uint64_t headroomBytes) {
    return [headroomBytes] {
        std::ifstream status("/proc/self/status");
        std::uint64_t mapped = 0;
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmSize:", 0) == 0) mapped = std::stoull(line.substr(7)) * 1024;
        if (mapped == 0) return std::string("VmSize is not in /proc/self/status");
        const rlimit limit{mapped + headroomBytes, mapped + headroomBytes};
        return std::string(setrlimit(RLIMIT_AS, &limit) == 0 ? "" : "setrlimit failed");
    };
}

// The user and group "nobody", for what an ordinary user may and may not do while the tests run
// as root.
inline constexpr uid_t NobodyId = 65534;

// Runs the call in a forked child that has given up root for NobodyId (user and group, no
// supplementary groups). The folders it uses must be reachable for that user.
inline ChildOutcome RunAsNobody(const std::function<Status()>& call) {
    return RunInChild(
        [] {
            const bool dropped =
                setgroups(0, nullptr) == 0 && setgid(NobodyId) == 0 && setuid(NobodyId) == 0;
            return std::string(dropped ? "" : "could not become nobody");
        },
        call);
}

} // namespace cellweave::test
