// SPDX-License-Identifier: MIT
#include "files/AtomicFileWriter.h"
#include "testing/ScratchFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>

namespace cellweave {
namespace {

using test::ReadBytes;
using test::ScratchFolder;
using test::SnapshotFolder;
using test::WriteBytes;

// Follows a symbolic link to its target. The mask drops the file type and keeps the permission,
// setuid, setgid and sticky bits, so 0100644 comes back as 0644. If stat fails, the failure is
// recorded and the zeroed struct yields 0.
mode_t ModeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

TEST(AtomicFileWriter, CommitReplacesTheTargetWithTheWholeNewContent) {
    ScratchFolder folder;
    const std::string path = folder.File("VKZ.dat");
    WriteBytes(path, "old content that is longer than the new one");

    AtomicFileWriter writer;
    ASSERT_TRUE(writer.Open(path));
    // Larger than the writer's buffer, so both buffered and direct writes are involved.
    const std::string big(600 * 1024, 'x');
    // A small write before and after the big one checks the order too: buffered bytes must reach
    // the file ahead of those written directly. In all, 4 + 614400 + 4 bytes are expected.
    ASSERT_TRUE(writer.Write("new ", 4));
    ASSERT_TRUE(writer.Write(big.data(), big.size()));
    ASSERT_TRUE(writer.Write(" end", 4));
    // More than a buffer has been written by now, yet a reader of the path still sees the old
    // file, because nothing shows there before Commit.
    EXPECT_EQ(ReadBytes(path), "old content that is longer than the new one");
    const Status committed = writer.Commit();
    ASSERT_TRUE(committed) << committed.Error();

    EXPECT_EQ(ReadBytes(path), "new " + big + " end");
    EXPECT_EQ(SnapshotFolder(folder.Path()).size(), 1u);
}

TEST(AtomicFileWriter, NewFileGetsReadableModeAndAReplacementKeepsTheOldMode) {
    ScratchFolder folder;
    // The mask belongs to the whole process, so it is fixed for the test and put back afterwards.
    // With 022, a new file asked for as 0666 ends up as 0644.
    const mode_t oldMask = umask(022);
    const std::string fresh = folder.File("fresh.dat");
    {
        AtomicFileWriter writer;
        ASSERT_TRUE(writer.Open(fresh));
        ASSERT_TRUE(writer.Commit());
    }
    const std::string kept = folder.File("kept.dat");
    WriteBytes(kept, "old");
    // 0600 differs from the 0644 a fresh file gets under this mask, so a replacement that took the
    // default mode would be noticed.
    ASSERT_EQ(chmod(kept.c_str(), 0600), 0);
    {
        AtomicFileWriter writer;
        ASSERT_TRUE(writer.Open(kept));
        ASSERT_TRUE(writer.Write("new", 3));
        ASSERT_TRUE(writer.Commit());
    }
    umask(oldMask);
    EXPECT_EQ(ModeOf(fresh), 0644u);
    EXPECT_EQ(ModeOf(kept), 0600u);
    EXPECT_EQ(ReadBytes(kept), "new");
}

TEST(AtomicFileWriter, WithoutCommitNothingChangesAndNoTemporaryFileStays) {
    for (const TemporaryFile kind : {TemporaryFile::UnnamedWherePossible, TemporaryFile::Named}) {
        SCOPED_TRACE(kind == TemporaryFile::Named ? "named" : "unnamed where possible");
        ScratchFolder folder;
        const std::string path = folder.File("grid.png");
        WriteBytes(path, "previous");
        // The snapshot maps names to contents, so comparing it catches a stray file as well as a
        // change to grid.png.
        const auto before = SnapshotFolder(folder.Path());
        {
            // This writer goes out of scope with neither Commit nor Discard, which leaves the
            // tidying to its destructor.
            AtomicFileWriter writer(kind);
            ASSERT_TRUE(writer.Open(path));
            ASSERT_TRUE(writer.Write("partial", 7));
            // An empty path means that the file has no name. The Named kind goes in here
            // regardless, so an empty path fails the existence check.
            if (kind == TemporaryFile::Named || !writer.TemporaryPath().empty()) {
                EXPECT_TRUE(std::filesystem::exists(writer.TemporaryPath()));
                // The temporary file has to share the target's folder, since a rename cannot cross
                // file systems.
                EXPECT_EQ(std::filesystem::path(writer.TemporaryPath()).parent_path(),
                          std::filesystem::path(folder.Path()));
            } else {
                // An unnamed file shows nowhere, even while it is being written.
                EXPECT_EQ(SnapshotFolder(folder.Path()), before);
            }
        }
        EXPECT_EQ(SnapshotFolder(folder.Path()), before);

        AtomicFileWriter discarded(kind);
        ASSERT_TRUE(discarded.Open(path));
        ASSERT_TRUE(discarded.Write("partial", 7));
        // The snapshot below is taken while the writer still exists, so the removal has to come
        // from Discard itself and not from the destructor.
        discarded.Discard();
        EXPECT_EQ(SnapshotFolder(folder.Path()), before);
    }
}

TEST(AtomicFileWriter, FailedWriteSticksUntilCommitAndRemovesTheTemporaryFile) {
    ScratchFolder folder;
    const std::string path = folder.File("VKZ.dat");
    WriteBytes(path, "previous");
    const auto before = SnapshotFolder(folder.Path());
    const std::string big(300 * 1024, 'x'); // goes past the buffer, so the limit is hit at once
    const auto outcome = test::RunWithFileSizeLimit(1000, [&] {
        AtomicFileWriter writer;
        if (Status opened = writer.Open(path); !opened) return opened;
        const Status first = writer.Write(big.data(), big.size());
        const Status later = writer.Write("more", 4);
        // A Status is true on success. If a call succeeds or the reason changes, the lambda
        // returns Ok, and the check of outcome.ok below then fails.
        const Status committed = writer.Commit();
        // All three must fail with the same reason for the child to report the failure.
        if (first || later || committed || first.Error() != committed.Error()) {
            return Status::Ok();
        }
        return committed;
    });
    ASSERT_TRUE(outcome.finished) << outcome.error;
    EXPECT_FALSE(outcome.ok);
    // This is the system's text for EFBIG, the error of a write past the process's file size
    // limit.
    EXPECT_NE(outcome.error.find("File too large"), std::string::npos) << outcome.error;
    EXPECT_NE(outcome.error.find(path), std::string::npos) << outcome.error;
    EXPECT_EQ(SnapshotFolder(folder.Path()), before);
}

TEST(AtomicFileWriter, WritingThroughASymbolicLinkReplacesTheFileItPointsTo) {
    ScratchFolder folder;
    std::filesystem::create_directory(folder.File("real"));
    const std::string real = folder.File("real/VKZ.dat");
    const std::string link = folder.File("VKZ.dat");
    WriteBytes(real, "old");
    std::filesystem::create_symlink(real, link);

    AtomicFileWriter writer;
    ASSERT_TRUE(writer.Open(link));
    ASSERT_TRUE(writer.Write("new", 3));
    ASSERT_TRUE(writer.Commit());

    // is_symlink looks at the link itself. Reading through the path would give "new" even if the
    // link had been replaced by a regular file.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadBytes(real), "new");
    // The snapshot reads through the link, so both names show the new content. Exactly three
    // entries means that no temporary file stayed in either folder.
    const std::map<std::string, std::string> expected = {
        {"VKZ.dat", "new"}, {"real", "<folder>"}, {"real/VKZ.dat", "new"}};
    EXPECT_EQ(SnapshotFolder(folder.Path()), expected);
}

} // namespace
} // namespace cellweave
