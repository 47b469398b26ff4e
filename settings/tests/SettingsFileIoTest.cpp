// SPDX-License-Identifier: MIT
#include "settings/SettingsFile.h"
#include "testing/ScratchFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace cellweave {
namespace {

using test::ReadBytes;
using test::ScratchFolder;
using test::SnapshotFolder;
using test::WriteBytes;

// The 38 lines that saving right after start-up writes.
const std::string DefaultFileBytes = "1\r\n"
                                     "1\r\n"
                                     "0\r\n"
                                     "44\r\n"
                                     "44\r\n"
                                     "10\r\n"
                                     "10\r\n"
                                     "10\r\n"
                                     "10\r\n"
                                     "1\r\n"
                                     "0\r\n"
                                     "0\r\n"
                                     "1\r\n"
                                     "0\r\n"
                                     "0\r\n"
                                     "10\r\n"
                                     "1\r\n"
                                     "1\r\n"
                                     "1\r\n"
                                     "1\r\n"
                                     "1\r\n"
                                     "0\r\n"
                                     "0\r\n"
                                     "0\r\n"
                                     "0\r\n"
                                     "0\r\n"
                                     "0\r\n"
                                     "1\r\n"
                                     "1\r\n"
                                     "0\r\n"
                                     "-16777216\r\n"
                                     "0\r\n"
                                     "-12566464\r\n"
                                     "-14671840\r\n"
                                     "0\r\n"
                                     "Arial Narrow\r\n"
                                     "8\r\n"
                                     "0\r\n";

TEST(SettingsFileIo, SavingTheDefaultsWritesTheDocumentedLines) {
    ScratchFolder folder;
    const std::string path = folder.File(SettingsFileName);
    const Status saved = SaveSettingsFile(path, MakeSettingsFile(DefaultSettings));
    ASSERT_TRUE(saved) << saved.Error();
    // The bytes are compared with a literal and not with the formatter's output, so a layout
    // change made to writing and reading alike still shows here.
    EXPECT_EQ(ReadBytes(path), DefaultFileBytes);
    // Saving goes through AtomicFileWriter; a single entry shows that nothing but the settings
    // file is left in the folder.
    EXPECT_EQ(SnapshotFolder(folder.Path()).size(), 1u);
}

TEST(SettingsFileIo, SaveLoadSaveGivesTheSameBytes) {
    // The last file has stored values and controls that disagree, as a hand-edited file may.
    SettingsFile disagreeing = MakeSettingsFile(DefaultSettings);
    // From here the stored values part from the controls, which keep what the defaults gave them:
    // the hex side is 50 while its spin text still says 44.
    disagreeing.Stored.Orientation = Orientation::Horizontal;
    disagreeing.Stored.HexSide = 50;
    // This line is of kind Text, so the trailing x must come back as written instead of being read
    // as the number 12.
    disagreeing.Controls.HexesPerRowSpinText = "12x";
    disagreeing.Controls.NumberingSchemeOptions = {false, false, true, false, false, true};
    // 99 lies above the stub size range of 5 to 20. It must survive, since loading gives back what
    // the file holds without bringing it into range.
    disagreeing.Controls.StubSizeSpinNumber = 99;
    // An empty text becomes an empty line, which must still count as a line or everything after it
    // would shift by one.
    disagreeing.Stored.FirstColumn = "";
    disagreeing.Stored.NumberFont = {"Univers Condens\u00e9", 0, HighQuality};

    struct Case {
        const char* name;
        SettingsFile file;
    };
    std::vector<Case> cases = {{"defaults", MakeSettingsFile(DefaultSettings)},
                               {"disagreeing", disagreeing}};
    // The last face has characters outside ASCII that Windows-1252 can hold, stored as the single
    // bytes E9, 80 and 99 and turned back into UTF-8 on loading. A character without such a byte
    // would come back as a question mark and fail the comparison.
    for (const char* face : {"Arial Narrow", "Liberation Sans Narrow", "Caf\u00e9 \u20ac \u2122"}) {
        GridSettings settings;
        settings.NumberFont.Face = face;
        cases.push_back({face, MakeSettingsFile(settings)});
    }

    for (const Case& c : cases) {
        ScratchFolder folder;
        const std::string path = folder.File(SettingsFileName);
        ASSERT_TRUE(SaveSettingsFile(path, c.file)) << c.name;
        // The first bytes are kept in memory because the second save below replaces the file at
        // the same path.
        const std::string first = ReadBytes(path);
        const Result<SettingsFile> loaded = LoadSettingsFile(path);
        ASSERT_TRUE(loaded) << c.name << ": " << loaded.Error();
        // Comparing the values as well as the bytes matters: a value lost in the first save would
        // be missing from both files, which would then still match.
        EXPECT_EQ(*loaded, c.file) << c.name;
        ASSERT_TRUE(SaveSettingsFile(path, *loaded)) << c.name;
        EXPECT_EQ(ReadBytes(path), first) << c.name;
        EXPECT_EQ(loaded->Stored.NumberFont.Face, c.file.Stored.NumberFont.Face) << c.name;
    }
}

TEST(SettingsFileIo, FailedSaveKeepsThePreviousFileAndSaysWhy) {
    ScratchFolder folder;
    const std::string path = folder.File(SettingsFileName);
    WriteBytes(path, DefaultFileBytes);
    const auto before = SnapshotFolder(folder.Path());
    GridSettings changed;
    changed.HexSide = 77;

    // Files cannot grow past 64 bytes in the child, so the write stops a third of the way in,
    // as on a full disk; root is not stopped by a read-only folder, but is by this limit.
    const auto outcome = test::RunWithFileSizeLimit(
        64, [&] { return SaveSettingsFile(path, MakeSettingsFile(changed)); });
    // A child that did not run to its end is told apart from a save that reported failure; only
    // the second is what this test is about.
    ASSERT_TRUE(outcome.finished) << outcome.error;
    EXPECT_FALSE(outcome.ok);
    EXPECT_NE(outcome.error.find(path), std::string::npos) << outcome.error;
    // This is the system's text for EFBIG, the error a write gets at the file size limit.
    EXPECT_NE(outcome.error.find("File too large"), std::string::npos) << outcome.error;
    // The folder must look as it did before the attempt, so a partly written temporary file left
    // behind fails here too.
    EXPECT_EQ(SnapshotFolder(folder.Path()), before);

    // With room to spare the same child saves, so the failure came from the limit.
    const auto roomy = test::RunWithFileSizeLimit(
        4096, [&] { return SaveSettingsFile(path, MakeSettingsFile(changed)); });
    ASSERT_TRUE(roomy.finished) << roomy.error;
    EXPECT_TRUE(roomy.ok) << roomy.error;
    // The save ran in the child, so the file on disk is what the parent can inspect; the changed
    // hex side shows that the old file was really replaced.
    EXPECT_EQ(ParseSettingsFile(ReadBytes(path)).Stored.HexSide, 77);
}

TEST(SettingsFileIo, SaveOntoAFolderOrIntoAMissingFolderFails) {
    struct Case {
        const char* target;
        const char* reason;
    };
    const Case cases[] = {
        {"VKZ.dat", "Is a directory"},
        {"missing/VKZ.dat", "No such file or directory"},
    };
    for (const Case& c : cases) {
        ScratchFolder folder;
        std::filesystem::create_directory(folder.File("VKZ.dat"));
        // The folder in the target's place is not empty, so the comparison below also covers what
        // it contains.
        WriteBytes(folder.File("VKZ.dat/inside"), "kept");
        const auto before = SnapshotFolder(folder.Path());
        const std::string path = folder.File(c.target);
        const Status saved = SaveSettingsFile(path, MakeSettingsFile(DefaultSettings));
        EXPECT_FALSE(saved) << c.target;
        EXPECT_NE(saved.Error().find(path), std::string::npos) << saved.Error();
        EXPECT_NE(saved.Error().find(c.reason), std::string::npos) << saved.Error();
        // A failed save must leave no temporary file, whether the target is a folder or its parent
        // is missing.
        EXPECT_EQ(SnapshotFolder(folder.Path()), before) << c.target;
    }
}

TEST(SettingsFileIo, LoadingWhatIsNotAReadableFileFailsWithPathAndCause) {
    ScratchFolder folder;
    std::filesystem::create_directory(folder.File("folder.dat"));
    struct Case {
        std::string path;
        const char* reason;
    };
    // The two causes arise in different places. A missing file fails in open() itself, but opening
    // a folder for reading succeeds, so LoadSettingsFile finds it with fstat() and supplies the
    // EISDIR text on its own.
    const Case cases[] = {
        {folder.File("VKZ.dat"), "No such file or directory"},
        {folder.File("folder.dat"), "Is a directory"},
        {folder.File("missing/VKZ.dat"), "No such file or directory"},
    };
    for (const Case& c : cases) {
        const Result<SettingsFile> loaded = LoadSettingsFile(c.path);
        ASSERT_FALSE(loaded) << c.path;
        EXPECT_NE(loaded.Error().find(c.path), std::string::npos) << loaded.Error();
        EXPECT_NE(loaded.Error().find(c.reason), std::string::npos) << loaded.Error();
    }
}

TEST(SettingsFileIo, LoadingReadsALongFileOnlyAsFarAsItsLines) {
    ScratchFolder folder;
    const std::string path = folder.File(SettingsFileName);
    // Eight megabytes past the 38 lines, with no line end among them.
    WriteBytes(path, DefaultFileBytes + std::string(8 << 20, '7'));
    const Result<SettingsFile> loaded = LoadSettingsFile(path);
    ASSERT_TRUE(loaded) << loaded.Error();
    EXPECT_EQ(*loaded, MakeSettingsFile(DefaultSettings));
}

TEST(SettingsFileIo, LoadingStopsEarlyOnWhatCannotBeASettingsFile) {
    ScratchFolder folder;
    // A zero device made here, never the system's: reading it never ends by itself.
    const std::string zeros = folder.File("zeros");
    // Making a device node needs the privilege for it, so without that the test stops here with
    // the system's reason.
    ASSERT_EQ(mknod(zeros.c_str(), S_IFCHR | 0600, makedev(1, 5)), 0) << std::strerror(errno);
    const std::string noLines = folder.File("picture.dat");
    // The only line end comes after 1048576 bytes, far past the 65537 that loading reads, so it
    // sees no complete line at all.
    WriteBytes(noLines, std::string(1 << 20, 'x') + "\n");
    const Result<SettingsFile> device = LoadSettingsFile(zeros);
    ASSERT_FALSE(device);
    // The message shows that the device was turned down by its file type, before any byte was read
    // from it.
    EXPECT_EQ(device.Error(), "Cannot read \"" + zeros + "\": it is not a regular file");
    const Result<SettingsFile> loaded = LoadSettingsFile(noLines);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.Error(), "Cannot read \"" + noLines +
                                  "\": it is not a settings file (no 38 lines in its first "
                                  "65536 bytes)");
}

// A FIFO would hold an open() for reading until a writer came: Load refuses it at once, as it
// refuses every other file that is not a regular one.
TEST(SettingsFileIo, LoadingAFifoIsRefusedWithoutWaiting) {
    ScratchFolder folder;
    const std::string fifo = folder.File(SettingsFileName);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    // Loading runs in a child process, because a call stuck in open() could not be ended from
    // within the test and would hang the whole run.
    const pid_t child = fork();
    if (child == 0) {
        const Result<SettingsFile> loaded = LoadSettingsFile(fifo);
        // The exit status carries the verdict, 0 for the expected refusal. Leaving by _exit()
        // keeps the child from going on with the parent's tests and from destroying its copy of
        // the scratch folder object.
        _exit(!loaded && loaded.Error() == "Cannot read \"" + fifo + "\": it is not a regular file"
                  ? 0
                  : 1);
    }
    int status = 0;
    // Up to 500 waits of 10 ms make the 5 s. waitpid() gives 0 while the child runs and its
    // process number once it has ended, which also fills in the status and stops the loop.
    for (int waited = 0; waited < 500 && waitpid(child, &status, WNOHANG) == 0; ++waited)
        usleep(10'000);
    // If the loop already collected the child, this call returns -1 and leaves the status alone; 0
    // means the child is still running after the full wait.
    if (waitpid(child, &status, WNOHANG) == 0) {
        kill(child, SIGKILL);
        // This waits without WNOHANG so that the killed child is collected before FAIL() leaves
        // the test.
        waitpid(child, &status, 0);
        FAIL() << "Load still waits on the FIFO after 5 s";
    }
    // The exit status has a meaning only after a normal exit, so a child ended by a signal must
    // fail here first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(SettingsFileIo, ReadingStopsAtTheLinesOrTheLimitWhicheverComesFirst) {
    ScratchFolder folder;
    const std::string endless = folder.File("endless.dat");
    WriteBytes(endless, std::string(3 << 20, '7')); // no line end at all
    const std::string path = folder.File(SettingsFileName);
    WriteBytes(path, DefaultFileBytes + "past the lines");
    const struct {
        std::string path;
        std::size_t limit;
        std::size_t expectedSize;
    } cases[] = {
        {endless, 100000, 100000},
        {endless, SIZE_MAX, 3u << 20},
        {path, 100000, DefaultFileBytes.size() + 14}, // one read takes it all
        {path, 10, 10},
    };
    // Both kinds of file go through the same check of size, so a limit overshot by part of a chunk
    // would show as a wrong count.
    for (const auto& c : cases) {
        const Result<std::string> bytes = ReadSettingsFileBytes(c.path, c.limit);
        ASSERT_TRUE(bytes) << bytes.Error();
        EXPECT_EQ(bytes->size(), c.expectedSize) << c.path << " " << c.limit;
    }
}

TEST(SettingsFileIo, DefaultPathIsTheCurrentFolderAndTheFileName) {
    ScratchFolder folder;
    // The current folder belongs to the whole process, so it is remembered here and put back at
    // the end for the tests that follow.
    const std::filesystem::path previous = std::filesystem::current_path();
    struct Case {
        std::string folder;
        std::string expected;
    };
    // The root folder already ends in a slash and must not get a second one: the result is
    // /VKZ.dat, not //VKZ.dat.
    const Case cases[] = {
        {folder.Path(), folder.Path() + "/VKZ.dat"},
        {"/", "/VKZ.dat"}, // already ends in a separator
    };
    for (const Case& c : cases) {
        std::filesystem::current_path(c.folder);
        // The scratch folder's own name may pass through a link (/tmp), so compare with what
        // the system reports as the current folder.
        const std::string expected =
            c.folder == "/" ? c.expected : std::filesystem::current_path().string() + "/VKZ.dat";
        const Result<std::string> path = DefaultSettingsPath();
        ASSERT_TRUE(path) << path.Error();
        EXPECT_EQ(*path, expected);
    }
    std::filesystem::current_path(previous);
}

} // namespace
} // namespace cellweave
