// SPDX-License-Identifier: MIT
#include "files/AtomicFileWriter.h"
#include "testing/ScratchFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <linux/fs.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace cellweave {
namespace {

using test::NobodyId;
using test::ReadBytes;
using test::ScratchFolder;
using test::SnapshotFolder;
using test::WriteBytes;

// Describes the node at the path itself, without following a link, so a device or file that was
// swapped for something else shows up in the inode, type or device number. On failure the
// expectation is recorded and a zeroed struct is returned.
struct stat LinkStat(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info;
}

// Names only: reading a FIFO or a full device to snapshot it would block or never end.
std::vector<std::string> Names(const ScratchFolder& folder) {
    // The directory iterator gives no particular order, so the names are sorted to compare with
    // literal lists. Subfolders are listed but not entered.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Runs the full sequence of Open, Write and Commit and returns the first failure. The writer is
// local, so it is destroyed before the caller sees the result, and its Warning cannot be read
// afterwards. Tests that need the warning or the state between the steps drive a writer
// themselves.
Status WriteWhole(const std::string& path, const std::string& bytes) {
    AtomicFileWriter writer;
    if (Status opened = writer.Open(path); !opened) return opened;
    if (Status written = writer.Write(bytes.data(), bytes.size()); !written) return written;
    return writer.Commit();
}

// A character device made in the scratch folder, never one under /dev.
bool MakeDevice(const std::string& path, unsigned minor) {
    // Making a device node takes a privilege that the process may lack, so callers skip their test
    // on false. On Linux, major number 1 holds the memory devices, where minor 3 is the null
    // device and 7 the full one.
    return mknod(path.c_str(), S_IFCHR | 0666, makedev(1, minor)) == 0;
}

TEST(AtomicFileWriterTargets, DevicesFifosAndLinksToThemAreWrittenIntoNotReplaced) {
    enum class Node { Fifo, NullDevice, LinkToNullDevice };
    const struct {
        const char* what;
        Node node;
    } cases[] = {
        {"FIFO", Node::Fifo},
        {"null device", Node::NullDevice},
        {"link to a null device", Node::LinkToNullDevice},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        const std::string node = folder.File("node");
        if (c.node == Node::Fifo) {
            ASSERT_EQ(mkfifo(node.c_str(), 0644), 0);
        } else if (!MakeDevice(node, 3)) {
            // A skip leaves the whole test, not just this case. The FIFO needs no privilege and
            // comes first in the table, so it has been checked by then.
            GTEST_SKIP() << "cannot make device nodes here";
        }
        std::string path = node;
        if (c.node == Node::LinkToNullDevice) {
            path = folder.File("link");
            // The relative target is resolved from the link's own folder, so it names the node
            // beside it whatever the working directory is.
            std::filesystem::create_symlink("node", path);
        }
        // Taken once the node and its link both exist, so any later difference comes from the
        // write.
        const auto names = Names(folder);
        // Open first without waiting, so that the writer's open of the FIFO finds its reader and
        // a writer that replaced the FIFO leaves this test failing rather than hanging.
        const int reader = c.node == Node::Fifo ? open(node.c_str(), O_RDONLY | O_NONBLOCK) : -1;
        const struct stat before = LinkStat(node);

        const Status written = WriteWhole(path, "payload");
        ASSERT_TRUE(written) << written.Error();

        const struct stat after = LinkStat(node);
        // A node that was replaced would have another inode, even one of the same type and mode.
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_rdev, before.st_rdev);
        EXPECT_EQ(Names(folder), names);
        if (c.node == Node::LinkToNullDevice) {
            EXPECT_TRUE(std::filesystem::is_symlink(path));
        }
        if (reader >= 0) {
            char got[64] = {};
            // The payload's 7 bytes wait in the FIFO after the writer has closed it, because this
            // reader kept it open. The buffer starts zeroed, so the text is terminated for the
            // comparison below.
            EXPECT_EQ(read(reader, got, sizeof got), 7);
            EXPECT_STREQ(got, "payload");
            close(reader);
        }
    }
}

TEST(AtomicFileWriterTargets, AFullDeviceReportsNoSpaceAndStaysADevice) {
    ScratchFolder folder;
    const std::string full = folder.File("full");
    if (!MakeDevice(full, 7)) GTEST_SKIP() << "cannot make device nodes here";
    AtomicFileWriter writer;
    ASSERT_TRUE(writer.Open(full));
    ASSERT_TRUE(writer.Write("payload", 7)); // buffered: the device refuses it on the flush
    // The 7 bytes are still in the buffer, so Commit is the first call that can meet the device's
    // refusal, and it must pass it on with the path.
    const Status committed = writer.Commit();
    EXPECT_FALSE(committed);
    EXPECT_NE(committed.Error().find("No space left on device"), std::string::npos)
        << committed.Error();
    EXPECT_NE(committed.Error().find(full), std::string::npos) << committed.Error();
    // The type is read without following links, so a regular file or a link left in the device's
    // place would fail here.
    EXPECT_TRUE(S_ISCHR(LinkStat(full).st_mode));
    EXPECT_EQ(Names(folder), std::vector<std::string>{"full"});
}

TEST(AtomicFileWriterTargets, DescriptorLinksAreWrittenThroughToWhatIsOpen) {
    // A pipe, reached as /dev/stdout reaches standard output: through a link to /proc.
    ScratchFolder folder;
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const std::string link = folder.File("stdout");
    // The /proc/self/fd entry is resolved in the process that opens it, so the write has to happen
    // in this process and while the descriptor is open.
    std::filesystem::create_symlink("/proc/self/fd/" + std::to_string(pipeEnds[1]), link);
    // Nothing reads the pipe during the write. The 16 bytes fit into the pipe's own buffer, so the
    // call does not block.
    const Status piped = WriteWhole(link, "through the pipe");
    EXPECT_TRUE(piped) << piped.Error();
    // The test's write end is closed before the read. If the writer had sent nothing, the read
    // would then see the end of the data instead of waiting for a writer that is this very
    // process.
    close(pipeEnds[1]);
    char got[64] = {};
    EXPECT_EQ(read(pipeEnds[0], got, sizeof got), 16);
    EXPECT_STREQ(got, "through the pipe");
    close(pipeEnds[0]);
    EXPECT_EQ(Names(folder), std::vector<std::string>{"stdout"});

    // A regular file behind the descriptor is written as a shell's ">" writes it: the same file,
    // emptied first, not a new one put in its place.
    const std::string file = folder.File("redirected.png");
    // The old content is longer on purpose: written over without being emptied, the file would
    // read "newolder and longer content".
    WriteBytes(file, "an older and longer content");
    // Opened without O_TRUNC, so the old bytes are still there when the writer starts and the
    // emptying must be the writer's doing.
    const int fd = open(file.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const ino_t inode = LinkStat(file).st_ino;
    // This time the /proc path is handed over directly, with no link in the scratch folder in
    // front of it.
    const Status redirected = WriteWhole("/proc/self/fd/" + std::to_string(fd), "new");
    close(fd);
    EXPECT_TRUE(redirected) << redirected.Error();
    EXPECT_EQ(ReadBytes(file), "new");
    // Only the inode tells a rewritten file from a new one renamed into place, as both would read
    // "new".
    EXPECT_EQ(LinkStat(file).st_ino, inode);
    EXPECT_EQ(Names(folder), (std::vector<std::string>{"redirected.png", "stdout"}));
}

// Leaves a socket file at the path with nobody listening. The file is created by bind, so the
// descriptor is not needed after it.
void BindSocket(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The length must stay below the size of sun_path, not equal it, so that the zeroed array
    // keeps a terminating zero after the copied path.
    ASSERT_LT(path.size(), sizeof address.sun_path);
    path.copy(address.sun_path, path.size());
    EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    close(fd); // the socket's file stays
}

TEST(AtomicFileWriterTargets, RefusedAtOpenWithTheFolderLeftAsItWas) {
    const struct {
        const char* what;
        // Builds the case inside its own fresh scratch folder, so the snapshot taken after it
        // already holds whatever the case needs.
        std::function<std::string(const ScratchFolder&)> make; // returns the target
        const char* reason;
    } cases[] = {
        {"read-only for its owner, root",
         [](const ScratchFolder& folder) {
             WriteBytes(folder.File("mine.png"), "kept");
             // Root can open a 0444 file for writing, so when the tests run as root the refusal
             // has to be decided from the mode bits. Waiting for an open to fail would not give
             // it.
             chmod(folder.File("mine.png").c_str(), 0444);
             return folder.File("mine.png");
         },
         "Permission denied"},
        {"read-only for its owner, another user",
         [](const ScratchFolder& folder) {
             WriteBytes(folder.File("theirs.png"), "kept");
             chmod(folder.File("theirs.png").c_str(), 0444);
             // Giving the file to another user needs root. It sets this case apart from the one
             // above, where the file belongs to the caller.
             EXPECT_EQ(chown(folder.File("theirs.png").c_str(), NobodyId, NobodyId), 0);
             return folder.File("theirs.png");
         },
         "Permission denied"},
        {"socket",
         [](const ScratchFolder& folder) {
             BindSocket(folder.File("socket"));
             return folder.File("socket");
         },
         "No such device or address"},
        {"name longer than the file system takes",
         [](const ScratchFolder& folder) { return folder.File(std::string(300, 'n') + ".png"); },
         "File name too long"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        const std::string target = c.make(folder);
        const auto before = SnapshotFolder(folder.Path());

        AtomicFileWriter writer;
        const Status opened = writer.Open(target);
        EXPECT_FALSE(opened);
        // The message must name the path that the caller passed in as well as the system's reason.
        EXPECT_NE(opened.Error().find(target), std::string::npos) << opened.Error();
        EXPECT_NE(opened.Error().find(c.reason), std::string::npos) << opened.Error();
        EXPECT_TRUE(writer.Failed());
        // The failure of Open sticks: a caller that overlooks its Status is still stopped at
        // Commit, and the folder compared below must show no trace of either call.
        EXPECT_FALSE(writer.Commit());
        EXPECT_EQ(SnapshotFolder(folder.Path()), before);
    }
}

// Sets or clears inode flags; false where the file system or the process cannot.
bool SetInodeFlags(const std::string& path, int flags) {
    // Read access is enough to change the flags. An immutable file cannot be opened for writing,
    // so asking for that would make the flag impossible to clear.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // The value replaces the file's whole set of changeable flags instead of adding to it, which
    // is why passing 0 clears the flag set before.
    const bool set = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return set;
}

TEST(AtomicFileWriterTargets, ImmutableAndAppendOnlyFilesAreRefused) {
    const struct {
        const char* what;
        int flag;
    } cases[] = {{"immutable", FS_IMMUTABLE_FL}, {"append-only", FS_APPEND_FL}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        const std::string path = folder.File("grid.png");
        WriteBytes(path, "kept");
        // Setting either flag takes a privilege and a file system that supports it, so the test is
        // skipped where one of them is lacking.
        if (!SetInodeFlags(path, c.flag)) GTEST_SKIP() << "cannot set inode flags here";
        const auto before = SnapshotFolder(folder.Path());
        // At Open: the rename at the end would fail as well, but only after all the work.
        AtomicFileWriter writer;
        const Status opened = writer.Open(path);
        // From here to the clearing of the flag, results are only gathered. A fatal check in
        // between would return early and leave a file that cannot be deleted.
        writer.Discard();
        const auto after = SnapshotFolder(folder.Path());
        ASSERT_TRUE(SetInodeFlags(path, 0)); // or the scratch folder cannot be removed
        EXPECT_FALSE(opened);
        // The reason is EPERM, not the EACCES text of the read-only cases, because these flags
        // bind root too, whatever the mode bits say.
        EXPECT_NE(opened.Error().find("Operation not permitted"), std::string::npos)
            << opened.Error();
        EXPECT_EQ(after, before);
    }
}

TEST(AtomicFileWriterTargets, AReplacementKeepsTheOwnerGroupAndMode) {
    ScratchFolder folder;
    const std::string path = folder.File("grid.png");
    WriteBytes(path, "old");
    // Owner and group both differ from those of the caller, who must be root to do this. A fresh
    // file would belong to the caller, so the writer has to hand it over explicitly.
    ASSERT_EQ(chown(path.c_str(), NobodyId, NobodyId), 0);
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    const ino_t oldInode = LinkStat(path).st_ino;

    const Status written = WriteWhole(path, "new");
    ASSERT_TRUE(written) << written.Error();
    const struct stat after = LinkStat(path);
    EXPECT_NE(after.st_ino, oldInode); // replaced, not written over
    EXPECT_EQ(after.st_uid, NobodyId);
    EXPECT_EQ(after.st_gid, NobodyId);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadBytes(path), "new");
}

// In a sticky folder that everyone can write to, a link is followed only if it belongs to the
// caller or to the folder's owner. The caller is root here, so a link of NobodyId in root's 01777
// folder is refused. The same link passes once NobodyId owns the folder, or when the mode is 0777
// and the rule does not apply.
TEST(AtomicFileWriterTargets, LinksInASharedStickyFolderAreFollowedOnlyAsTheSystemRuleAllows) {
    const uid_t root = 0;
    const struct {
        const char* what;
        mode_t folderMode;
        uid_t folderOwner;
        uid_t linkOwner;
        bool followed;
    } cases[] = {
        {"sticky shared folder, someone else's link", 01777, root, NobodyId, false},
        {"sticky shared folder, link of the folder's owner", 01777, NobodyId, NobodyId, true},
        {"sticky shared folder, the caller's own link", 01777, root, root, true},
        {"shared folder without the sticky bit", 0777, root, NobodyId, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        const std::string shared = folder.File("shared");
        const std::string real = folder.File("real.png");
        const std::string link = folder.File("shared/grid.png");
        WriteBytes(real, "old");
        std::filesystem::create_directory(shared);
        std::filesystem::create_symlink(real, link);
        // lchown changes the link itself. A plain chown would go through it and give away
        // real.png, leaving the link's owner as it was.
        ASSERT_EQ(lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
        ASSERT_EQ(chown(shared.c_str(), c.folderOwner, c.folderOwner), 0);
        // Set by chmod because the mode of a newly created folder is cut by the process's mask and
        // has no sticky bit.
        ASSERT_EQ(chmod(shared.c_str(), c.folderMode), 0);

        const Status written = WriteWhole(link, "new");
        EXPECT_EQ(static_cast<bool>(written), c.followed) << written.Error();
        if (!c.followed) {
            EXPECT_NE(written.Error().find("Permission denied"), std::string::npos)
                << written.Error();
        }
        // The content of the file behind the link decides the case: a refused link must leave it
        // untouched, a followed one must replace it.
        EXPECT_EQ(ReadBytes(real), c.followed ? "new" : "old");
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_EQ(Names(folder), (std::vector<std::string>{"real.png", "shared"}));
    }
}

// A folder below the scratch folder that belongs to nobody, reachable for that user.
std::string NobodysFolder(const ScratchFolder& folder, mode_t mode) {
    // Without search permission on the scratch folder, the other user could not reach anything
    // below it, whatever the inner folder allows.
    EXPECT_EQ(chmod(folder.Path().c_str(), 0755), 0);
    const std::string path = folder.File("nobody");
    std::filesystem::create_directory(path);
    EXPECT_EQ(chown(path.c_str(), NobodyId, NobodyId), 0);
    // The mode is set after creation, so the mask of the process has no say in it and a mode such
    // as 0333 arrives exactly as given.
    EXPECT_EQ(chmod(path.c_str(), mode), 0);
    return path;
}

TEST(AtomicFileWriterTargets, AnOrdinaryUserReplacesOnlyWhatTheyCouldWriteDirectly) {
    const struct {
        const char* what;
        uid_t fileOwner;
        mode_t fileMode;
        bool replaced;
    } cases[] = {
        {"own file", NobodyId, 0644, true},
        {"own file, read-only", NobodyId, 0444, false},
        // The folder is the user's, so a rename would succeed: it must not be tried.
        {"root's file in the user's folder", 0, 0644, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        // The user owns this folder and may create and rename in it in each case, so only the
        // file's own owner and mode can make the difference.
        const std::string path = NobodysFolder(folder, 0755) + "/grid.png";
        WriteBytes(path, "old");
        ASSERT_EQ(chown(path.c_str(), c.fileOwner, c.fileOwner), 0);
        ASSERT_EQ(chmod(path.c_str(), c.fileMode), 0);

        // The files are prepared with the test's own rights, and only the write itself runs as the
        // other user.
        const auto outcome = test::RunAsNobody([&] { return WriteWhole(path, "new"); });
        ASSERT_TRUE(outcome.finished) << outcome.error;
        EXPECT_EQ(outcome.ok, c.replaced) << outcome.error;
        if (!c.replaced) {
            EXPECT_NE(outcome.error.find("Permission denied"), std::string::npos) << outcome.error;
        }
        EXPECT_EQ(ReadBytes(path), c.replaced ? "new" : "old");
        // Holds in both outcomes: a replaced file still belongs to the user, and a refused one
        // still belongs to whoever had it.
        EXPECT_EQ(LinkStat(path).st_uid, c.fileOwner);
        EXPECT_EQ(SnapshotFolder(folder.Path()).size(), 2u); // the folder and the file
    }
}

TEST(AtomicFileWriterTargets, AFolderThatCannotBeSyncedLeavesAWarningNotAFailure) {
    // Write and search but no read: the file goes in, the folder cannot be opened to sync it.
    ScratchFolder folder;
    // Creating and renaming a file need only write and search permission, which 0333 grants.
    // Opening the folder to sync it needs read permission, which is missing, so only that last
    // step fails.
    const std::string path = NobodysFolder(folder, 0333) + "/grid.png";
    const auto outcome = test::RunAsNobody([&] {
        AtomicFileWriter writer;
        // The steps are spelled out instead of using WriteWhole, since the warning has to be read
        // from the writer after Commit.
        if (Status opened = writer.Open(path); !opened) return opened;
        if (Status written = writer.Write("new", 3); !written) return written;
        if (Status committed = writer.Commit(); !committed) return committed;
        // Brought back as a failure only to carry the text; a warning is checked below.
        return Status::Failure("saved; warning: " + writer.Warning());
    });
    ASSERT_TRUE(outcome.finished) << outcome.error;
    // The lambda returns a failure either way, so the start of the text is what counts: a position
    // of 0 proves that Commit succeeded and that the text is the warning, not an error from an
    // earlier step.
    EXPECT_EQ(outcome.error.rfind("saved; warning: Cannot sync the folder of \"" + path, 0), 0u)
        << outcome.error;
    EXPECT_NE(outcome.error.find("Permission denied"), std::string::npos) << outcome.error;
    EXPECT_EQ(ReadBytes(path), "new");
}

TEST(AtomicFileWriterTargets, AWriteThatSyncsItsFolderHasNoWarning) {
    ScratchFolder folder;
    AtomicFileWriter writer;
    ASSERT_TRUE(writer.Open(folder.File("grid.png")));
    // An empty file is enough here, as the folder is synced for the new name and not for the
    // content.
    ASSERT_TRUE(writer.Commit());
    // The counterpart of the test above: in a folder the caller can read, the warning must stay
    // empty, so that a caller can take any text in it as a real problem.
    EXPECT_EQ(writer.Warning(), "");
}

} // namespace
} // namespace cellweave
