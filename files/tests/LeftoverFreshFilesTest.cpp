// SPDX-License-Identifier: MIT
// The fresh files that a save killed outright leaves beside its target, and the next save's
// removal of those, and only those.
#include "files/AtomicFileWriter.h"
#include "testing/ScratchFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace cellweave {
namespace {

using test::ReadBytes;
using test::ScratchFolder;
using test::WriteBytes;
namespace fs = std::filesystem;

std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// A child process killed while its named fresh file waits for the rename: what a save killed
// between the link of its unnamed file and the rename leaves too, under the same pattern.
void SaveKilledBeforeItsRename(const std::string& path, TemporaryFile kind) {
    const pid_t child = fork();
    if (child == 0) {
        AtomicFileWriter writer(kind);
        if (!writer.Open(path) || !writer.Write("half", 4)) _exit(1);
        raise(SIGKILL);
        _exit(2);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

TEST(LeftoverFreshFiles, TheNextSaveRemovesWhatAKilledSaveLeft) {
    ScratchFolder folder;
    const std::string grid = folder.File("grid.png");
    WriteBytes(grid, "old");
    SaveKilledBeforeItsRename(grid, TemporaryFile::Named);
    ASSERT_EQ(NamesIn(folder.Path()).size(), 2u); // the old file and the leftover
    // A second name for the leftover shows whether the leftover's own name is removed.
    const std::string seen = folder.File("seen");
    ASSERT_EQ(link(folder.File(NamesIn(folder.Path())[0]).c_str(), seen.c_str()), 0);
    // The second killed save removed the first one's leftover as it opened, and left its own.
    SaveKilledBeforeItsRename(grid, TemporaryFile::Named);
    struct stat info {};
    ASSERT_EQ(stat(seen.c_str(), &info), 0);
    EXPECT_EQ(info.st_nlink, 1u);
    ASSERT_TRUE(fs::remove(seen));
    ASSERT_EQ(NamesIn(folder.Path()).size(), 2u);

    // A save of another name into the folder clears them.
    AtomicFileWriter writer;
    ASSERT_TRUE(writer.Open(folder.File("other.png")));
    ASSERT_TRUE(writer.Write("new", 3));
    ASSERT_TRUE(writer.Commit());
    EXPECT_EQ(NamesIn(folder.Path()), (std::vector<std::string>{"grid.png", "other.png"}));
}

// What only looks like a leftover, and the fresh file of a save still running, stay.
TEST(LeftoverFreshFiles, OnlyUnheldFilesOfThePatternGo) {
    ScratchFolder folder;
    const std::vector<std::string> kept = {
        ".grid.png.ABCD1234.tmp", // capitals: not the writer's
        ".grid.png.abcd123.tmp",  // seven characters
        ".grid.png.abcd1234.tmp~",
        "grid.png.abcd1234.tmp", // not hidden
        ".abcd1234.tmp",         // no name before the suffix
        ".notes.tmp",
    };
    for (const std::string& name : kept) WriteBytes(folder.File(name), "someone's");
    WriteBytes(folder.File(".old.png.zz99zz99.tmp"), "leftover");
    fs::create_directory(folder.File(".dir.png.abcd1234.tmp"));
    fs::create_symlink(folder.File(".notes.tmp"), folder.File(".link.png.abcd1234.tmp"));

    // A save in progress: its fresh file has the pattern and must survive another save.
    AtomicFileWriter running(TemporaryFile::Named);
    ASSERT_TRUE(running.Open(folder.File("running.png")));
    ASSERT_TRUE(running.Write("still going", 11));
    ASSERT_FALSE(running.TemporaryPath().empty());

    AtomicFileWriter next;
    ASSERT_TRUE(next.Open(folder.File("next.png")));
    ASSERT_TRUE(next.Write("next", 4));
    ASSERT_TRUE(next.Commit());

    EXPECT_FALSE(fs::exists(folder.File(".old.png.zz99zz99.tmp")));
    for (const std::string& name : kept) EXPECT_TRUE(fs::exists(folder.File(name))) << name;
    EXPECT_TRUE(fs::is_directory(folder.File(".dir.png.abcd1234.tmp")));
    EXPECT_TRUE(fs::is_symlink(folder.File(".link.png.abcd1234.tmp")));
    EXPECT_TRUE(fs::exists(running.TemporaryPath()));
    ASSERT_TRUE(running.Commit());
    EXPECT_EQ(ReadBytes(folder.File("running.png")), "still going");
}

} // namespace
} // namespace cellweave
