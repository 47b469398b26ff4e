// SPDX-License-Identifier: MIT
#include "files/TemporaryFileCleanup.h"
#include "files/AtomicFileWriter.h"
#include "testing/ScratchFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace cellweave {
namespace {

using test::ScratchFolder;
using test::SnapshotFolder;
using test::WriteBytes;

// How a child that was writing the path and then got the signal ended: its exit code, or
// 1000 + the signal that ended it.
int EndOfWriterHit(const std::string& path, TemporaryFile kind, int signal, bool ignoreFirst) {
    const pid_t child = fork();
    if (child == 0) {
        if (ignoreFirst) std::signal(signal, SIG_IGN);
        InstallTemporaryFileCleanup();
        AtomicFileWriter writer(kind);
        if (!writer.Open(path) || !writer.Write("partial", 7)) _exit(90);
        if (kind == TemporaryFile::Named && writer.TemporaryPath().empty()) _exit(91);
        raise(signal);
        // Still here: the signal was ignored, and the writer tidies up as it always does.
        writer.Discard();
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

TEST(TemporaryFileCleanup, ASignalRemovesTheNamedTemporaryFileAndEndsWithTheShellsCode) {
    const struct {
        int signal;
        bool ignoredBefore;
        int end;
    } cases[] = {
        {SIGINT, false, 130},
        {SIGTERM, false, 143},
        {SIGHUP, false, 129},
        {SIGHUP, true, 0}, // started under nohup: the signal stays ignored
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.ignoredBefore ? ", ignored" : ""));
        ScratchFolder folder;
        WriteBytes(folder.File("grid.png"), "previous");
        const auto before = SnapshotFolder(folder.Path());
        EXPECT_EQ(EndOfWriterHit(folder.File("grid.png"), TemporaryFile::Named, c.signal,
                                 c.ignoredBefore),
                  c.end);
        EXPECT_EQ(SnapshotFolder(folder.Path()), before);
    }
}

TEST(TemporaryFileCleanup, AKilledWriterLeavesNothingWhenItsFileHadNoName) {
    ScratchFolder folder;
    {
        AtomicFileWriter probe;
        ASSERT_TRUE(probe.Open(folder.File("probe")));
        if (!probe.TemporaryPath().empty()) {
            GTEST_SKIP() << "this file system has no unnamed temporary files";
        }
    }
    WriteBytes(folder.File("grid.png"), "previous");
    const auto before = SnapshotFolder(folder.Path());
    // SIGKILL cannot be caught: only a file that never had a name is gone with the process.
    EXPECT_EQ(EndOfWriterHit(folder.File("grid.png"), TemporaryFile::UnnamedWherePossible, SIGKILL,
                             false),
              1000 + SIGKILL);
    EXPECT_EQ(SnapshotFolder(folder.Path()), before);
}

} // namespace
} // namespace cellweave
