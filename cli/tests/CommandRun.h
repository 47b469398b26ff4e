// SPDX-License-Identifier: MIT
// Runs the built cellweave-render in a folder of its own and collects what it says.
#pragma once

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace cellweave {
namespace fs = std::filesystem;

struct CommandRun {
    int exitCode = -1;
    std::string out;
    std::string err;
    long peakKilobytes = 0; // the command's peak resident memory
};

inline std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

enum class StandardOutput { File, Pipe, ClosedPipe, Terminal };

// Runs the built command in a folder of its own, with standard error in a file and standard
// output in a file, a pipe (one read to its end, or one whose reader is gone before the start) or
// a terminal of its own.
// fileSizeLimit: RLIMIT_FSIZE for the command when not 0, so that a write past it fails (EFBIG).
// standardInput: a file in the folder for standard input; none leaves the caller's.
inline CommandRun RunCommand(const fs::path& folder, std::vector<std::string> args,
                             StandardOutput stdoutTo = StandardOutput::File,
                             rlim_t fileSizeLimit = 0, const std::string& standardInput = "") {
    const fs::path out = folder / ".stdout", err = folder / ".stderr";
    int ends[2] = {-1, -1};
    if (stdoutTo == StandardOutput::Terminal) {
        ends[0] = posix_openpt(O_RDWR | O_NOCTTY);
        if (ends[0] < 0 || grantpt(ends[0]) != 0 || unlockpt(ends[0]) != 0) return {};
        ends[1] = open(ptsname(ends[0]), O_RDWR | O_NOCTTY);
    } else if (stdoutTo != StandardOutput::File && pipe(ends) != 0) {
        return {};
    }
    if (stdoutTo == StandardOutput::ClosedPipe) close(ends[0]);
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(folder.c_str()) != 0) _exit(120);
        if (fileSizeLimit != 0) {
            // Ignored, the signal leaves the failed write to report itself.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{fileSizeLimit, fileSizeLimit};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(122);
        }
        const int o = stdoutTo == StandardOutput::File
                          ? open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)
                          : ends[1];
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(o, 1), dup2(e, 2);
        if (!standardInput.empty()) {
            const int i = open(standardInput.c_str(), O_RDONLY);
            if (i < 0 || dup2(i, 0) < 0) _exit(123);
        }
        if (ends[0] >= 0) close(ends[0]);
        std::vector<char*> argv{const_cast<char*>(CELLWEAVE_RENDER_COMMAND)};
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(121);
    }
    CommandRun run;
    if (stdoutTo != StandardOutput::File) {
        close(ends[1]);
        char chunk[65536];
        if (stdoutTo == StandardOutput::Pipe) {
            for (ssize_t n; (n = read(ends[0], chunk, sizeof chunk)) > 0;) run.out.append(chunk, n);
            close(ends[0]);
        }
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    run.peakKilobytes = usage.ru_maxrss;
    if (stdoutTo == StandardOutput::Terminal) close(ends[0]);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (stdoutTo == StandardOutput::File) run.out = ReadAll(out);
    run.err = ReadAll(err);
    fs::remove(out), fs::remove(err);
    return run;
}

} // namespace cellweave
