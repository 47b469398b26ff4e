// SPDX-License-Identifier: MIT
#include "cli/SettingOverrides.h"
#include "render/HexGeometry.h"
#include "settings/SettingsFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace cellweave {
namespace {

namespace fs = std::filesystem;

struct CommandRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

enum class StandardOutput { File, Pipe, ClosedPipe, Terminal };

// Runs the built command in a folder of its own, with standard error in a file and standard
// output in a file, a pipe (one read to its end, or one whose reader is gone before the start) or
// a terminal of its own.
CommandRun RunCommand(const fs::path& folder, std::vector<std::string> args,
                      StandardOutput stdoutTo = StandardOutput::File) {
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
        const int o = stdoutTo == StandardOutput::File
                          ? open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)
                          : ends[1];
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(o, 1), dup2(e, 2);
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
    waitpid(child, &status, 0);
    if (stdoutTo == StandardOutput::Terminal) close(ends[0]);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (stdoutTo == StandardOutput::File) run.out = ReadAll(out);
    run.err = ReadAll(err);
    fs::remove(out), fs::remove(err);
    return run;
}

class RenderCommand : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("cellweave-cli-" + std::to_string(getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    void WriteSettings(const std::string& name, const GridSettings& settings) {
        std::ofstream(folder_ / name, std::ios::binary)
            << FormatSettingsFile(MakeSettingsFile(settings));
    }
    // huge.dat: a grid too large for any image; taken: a folder where a file is asked for.
    void WriteHugeSettingsAndATakenName() {
        GridSettings huge;
        huge.HexSide = 600;
        huge.HexesPerRow = huge.HexesPerColumn = 1000;
        WriteSettings("huge.dat", huge);
        fs::create_directory(folder_ / "taken");
    }

    // Points up, 3 x 2 hexes, the rest as the defaults.
    GridSettings WriteSmallPointyGrid(const std::string& name) {
        GridSettings settings;
        settings.Orientation = Orientation::Horizontal;
        settings.HexesPerRow = 3;
        settings.HexesPerColumn = 2;
        WriteSettings(name, settings);
        return settings;
    }
    // The files the command left, apart from its captured output.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_))
            names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path folder_;
};

unsigned BigEndian32(const std::string& bytes, std::size_t at) {
    return static_cast<unsigned char>(bytes[at]) << 24 |
           static_cast<unsigned char>(bytes[at + 1]) << 16 |
           static_cast<unsigned char>(bytes[at + 2]) << 8 |
           static_cast<unsigned char>(bytes[at + 3]);
}
unsigned LittleEndian32(const std::string& bytes, std::size_t at) {
    return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8 |
           static_cast<unsigned char>(bytes[at + 2]) << 16 |
           static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 3])) << 24;
}

TEST_F(RenderCommand, DefaultsRenderToGridPng) {
    const CommandRun run = RunCommand(folder_, {});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("Image size = 683 x 799 pixels, approx. 2.1 meg. @ 32 bpp\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find((folder_ / "grid.png").string()), std::string::npos) << run.out;
    EXPECT_EQ(run.err, ""); // no terminal, so no progress bar
    const std::string png = ReadAll(folder_ / "grid.png");
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    EXPECT_EQ(BigEndian32(png, 16), 683u);
    EXPECT_EQ(BigEndian32(png, 20), 799u);
    EXPECT_EQ(Files(), std::vector<std::string>{"grid.png"});
}

TEST_F(RenderCommand, SettingsFileToBmp) {
    WriteSmallPointyGrid("mine.dat");
    const CommandRun run =
        RunCommand(folder_, {"--settings", "mine.dat", "--output", "out.BMP", "--quiet"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string bmp = ReadAll(folder_ / "out.BMP");
    ASSERT_GT(bmp.size(), 54u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    // Horizontal, side 44, 3 x 2: W = 76 x 3 + 38 + 1, H = 66 x 2 + 22 + 1.
    EXPECT_EQ(LittleEndian32(bmp, 18), 267u);
    EXPECT_EQ(LittleEndian32(bmp, 22), 155u);
    EXPECT_EQ(bmp.size(), 54u + 267u * 155u * 4u);
}

TEST_F(RenderCommand, FailuresAndTheirExitCodes) {
    WriteHugeSettingsAndATakenName();
    const struct {
        std::vector<std::string> args;
        int exitCode;
        const char* inErr;
    } cases[] = {
        {{"--settings", "missing.dat"}, 2, "missing.dat"},
        {{"--settings", "huge.dat"}, 1, "Image is too large!"},
        {{"--output", "taken"}, 1, "taken"},
        {{"--output", "no/such/folder/grid.png"}, 1, "no/such/folder"},
        {{"--bogus"}, 2, "unknown option \"--bogus\""},
        {{"--output", "grid.jpg"}, 2, "\".jpg\""},
        {{"--output", "-", "--format", "svg"}, 2, "needs a file name ending in .svg"},
        {{"--output", "grid", "--format", "pdf"}, 2, "needs a file name ending in .pdf"},
        {{"--side", "700"}, 2, "--side takes a whole number from 5 to 600, not \"700\""},
        {{"--dpi", "0"}, 2, "--dpi"},
        {{"--settings"}, 2, "--settings needs a value"},
    };
    for (const auto& c : cases) {
        const CommandRun run = RunCommand(folder_, c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args[0] << ": " << run.err;
        EXPECT_NE(run.err.find(c.inErr), std::string::npos) << run.err;
    }
    EXPECT_EQ(Files(), (std::vector<std::string>{"huge.dat", "taken"})); // nothing half-written
}

TEST_F(RenderCommand, SaveSettingsWritesWhatSaveWrites) {
    const CommandRun run = RunCommand(folder_, {"--save-settings", "VKZ.dat"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadAll(folder_ / "VKZ.dat"), FormatSettingsFile(MakeSettingsFile(DefaultSettings)));
    EXPECT_EQ(Files(), std::vector<std::string>{"VKZ.dat"}); // nothing rendered

    // A loaded file goes back out line for line, its disagreeing control lines included.
    std::string disagreeing = FormatSettingsFile(MakeSettingsFile(DefaultSettings));
    disagreeing.replace(0, 1, "2"); // line 1 Horizontal while lines 2 and 3 say Vertical
    std::ofstream(folder_ / "odd.dat", std::ios::binary) << disagreeing;
    const CommandRun copy = RunCommand(
        folder_, {"--settings", "odd.dat", "--save-settings", "copy.dat", "--output", "odd.png"});
    ASSERT_EQ(copy.exitCode, 0) << copy.err;
    EXPECT_EQ(ReadAll(folder_ / "copy.dat"), disagreeing);
    EXPECT_NE(copy.out.find("799 x 683"), std::string::npos) << copy.out; // rendered Horizontal
}

TEST_F(RenderCommand, OutputProblemsAreFoundBeforeRendering) {
    WriteHugeSettingsAndATakenName();
    const std::string longName = std::string(300, 'n') + ".png";
    const struct {
        std::vector<std::string> args;
        const char* inErr;
    } cases[] = {
        {{"--output", "no/such/folder/grid.png"}, "No such file or directory"},
        {{"--output", "taken"}, "Is a directory"},
        {{"--output", longName}, "File name too long"},
        // Refused for its size fields before memory for it is even asked for.
        {{"--settings", "huge.dat", "--output", "huge.bmp"}, "too large for a BMP file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inErr);
        const CommandRun run = RunCommand(folder_, c.args);
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_NE(run.err.find(c.inErr), std::string::npos) << run.err;
        EXPECT_EQ(run.out.find("Image size"), std::string::npos) << run.out; // nothing rendered
    }
    EXPECT_EQ(Files(), (std::vector<std::string>{"huge.dat", "taken"}));
}

TEST_F(RenderCommand, DevicesAreWrittenIntoNeverReplaced) {
    // Device nodes made here, never under /dev: a null device takes the image, a full one
    // refuses it, and both stay devices.
    const struct {
        const char* name;
        unsigned minor;
        int exitCode;
        const char* inErr;
    } cases[] = {{"null", 3, 0, ""}, {"full", 7, 1, "No space left on device"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path node = folder_ / c.name;
        if (mknod(node.c_str(), S_IFCHR | 0666, makedev(1, c.minor)) != 0) {
            GTEST_SKIP() << "cannot make device nodes here";
        }
        const CommandRun run = RunCommand(folder_, {"--output", c.name, "--quiet"});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_NE(run.err.find(c.inErr), std::string::npos) << run.err;
        struct stat info {};
        ASSERT_EQ(lstat(node.c_str(), &info), 0);
        EXPECT_TRUE(S_ISCHR(info.st_mode));
        EXPECT_EQ(info.st_rdev, makedev(1, c.minor));
    }
    EXPECT_EQ(Files(), (std::vector<std::string>{"full", "null"}));
}

TEST_F(RenderCommand, SignalsWhileRenderingEndWithTheShellsCodeAndLeaveNoFile) {
    GridSettings slow; // about a third of a second of rendering on the development machine
    slow.HexesPerRow = slow.HexesPerColumn = 100;
    WriteSettings("slow.dat", slow);
    const struct {
        int signal;
        int exitCode;
    } cases[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}};
    for (const auto& c : cases) {
        SCOPED_TRACE(strsignal(c.signal));
        const pid_t child = fork();
        if (child == 0) {
            if (chdir(folder_.c_str()) != 0) _exit(120);
            const int out = open(".stdout", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, 1);
            // Not quiet: the size line tells the test that rendering has begun.
            execl(CELLWEAVE_RENDER_COMMAND, CELLWEAVE_RENDER_COMMAND, "--settings", "slow.dat",
                  static_cast<char*>(nullptr));
            _exit(121);
        }
        // The size is printed once the output is open and just before rendering begins.
        for (int waited = 0; waited < 2000; ++waited) {
            if (ReadAll(folder_ / ".stdout").find("Image size") != std::string::npos) break;
            usleep(5000);
        }
        kill(child, c.signal);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), c.exitCode);
        fs::remove(folder_ / ".stdout");
        EXPECT_EQ(Files(), std::vector<std::string>{"slow.dat"});
    }
}

TEST_F(RenderCommand, VersionIsOneLineFromTheProject) {
    for (const char* option : {"--version", "-V"}) {
        const CommandRun run = RunCommand(folder_, {option});
        EXPECT_EQ(run.exitCode, 0) << option;
        EXPECT_EQ(run.out, "cellweave-render " CELLWEAVE_VERSION "\n") << option;
        EXPECT_EQ(run.err, "") << option;
    }
    EXPECT_TRUE(Files().empty());
}

TEST_F(RenderCommand, UsageErrorIsOneLineAndAPointerToHelp) {
    const CommandRun run = RunCommand(folder_, {"--columns", "3", "--colums", "4"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "cellweave-render: unknown option \"--colums\"\n"
                       "Try 'cellweave-render --help'.\n");
}

TEST_F(RenderCommand, ImageToStandardOutputAndMessagesToStandardError) {
    const struct {
        std::vector<std::string> args;
        const char* magic;
        bool quiet;
        const char* lastLine = "Image written to standard output\n";
    } cases[] = {
        {{"-o", "-", "--columns", "3", "--rows=2"}, "\x89PNG\r\n\x1a\n", false},
        {{"--output=-", "--format", "bmp", "--columns", "3", "--rows", "2"}, "BM", false},
        {{"-qo-", "--columns", "3", "--rows", "2"}, "\x89PNG\r\n\x1a\n", true},
        // Standard output by another name: written into, and the messages kept off it.
        {{"-o", "/proc/self/fd/1", "--columns", "3", "--rows", "2"},
         "\x89PNG\r\n\x1a\n",
         false,
         "Image file saved as: /proc/self/fd/1\n"},
    };
    for (const auto& c : cases) {
        const CommandRun run = RunCommand(folder_, c.args, StandardOutput::Pipe);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        ASSERT_GT(run.out.size(), 54u);
        EXPECT_EQ(run.out.substr(0, std::strlen(c.magic)), c.magic);
        // Flat, side 44, 3 x 2: W = 66 x 3 + 22 + 1, H = 76 x 2 + 38 + 1.
        if (run.out[0] == 'B') {
            EXPECT_EQ(LittleEndian32(run.out, 18), 221u);
            EXPECT_EQ(LittleEndian32(run.out, 22), 191u);
            EXPECT_EQ(run.out.size(), 54u + 221u * 191u * 4u);
        } else {
            EXPECT_EQ(run.out.substr(12, 4), "IHDR");
            EXPECT_EQ(BigEndian32(run.out, 16), 221u);
            EXPECT_EQ(BigEndian32(run.out, 20), 191u);
            EXPECT_EQ(run.out.substr(run.out.size() - 8, 4), "IEND"); // complete
        }
        if (c.quiet) {
            EXPECT_EQ(run.err, "");
        } else {
            EXPECT_EQ(run.err,
                      std::string("Image size = 221 x 191 pixels, approx. 0.2 meg. @ 32 bpp\n") +
                          c.lastLine);
        }
    }
    EXPECT_TRUE(Files().empty());
}

TEST_F(RenderCommand, StandardOutputThatCannotTakeTheImage) {
    const CommandRun gone = RunCommand(folder_, {"-q", "-o", "-"}, StandardOutput::ClosedPipe);
    EXPECT_EQ(gone.exitCode, 1);
    EXPECT_EQ(gone.err,
              "cellweave-render: Cannot write the image to standard output: Broken pipe\n");

    const CommandRun terminal = RunCommand(folder_, {"-o", "-"}, StandardOutput::Terminal);
    EXPECT_EQ(terminal.exitCode, 2);
    EXPECT_NE(terminal.err.find("will not write image data to a terminal"), std::string::npos)
        << terminal.err;
    EXPECT_TRUE(Files().empty());
}

TEST_F(RenderCommand, FileThatIsNotASettingsFileIsRefusedByItsFirstBadLine) {
    std::ofstream(folder_ / "passwd") << "root:x:0:0:root:/root:/bin/bash\n"
                                         "daemon:x:1:1:daemon:/usr/sbin:/usr/sbin/nologin\n";
    // Devices as /dev/zero and /dev/null are, made here: one never ends, the other is empty.
    const bool devices = mknod((folder_ / "zero").c_str(), S_IFCHR | 0644, makedev(1, 5)) == 0 &&
                         mknod((folder_ / "null").c_str(), S_IFCHR | 0644, makedev(1, 3)) == 0;
    const struct {
        const char* file;
        const char* err;
    } cases[] = {
        {"passwd", "cellweave-render: \"passwd\" is not a settings file: line 1 should hold the "
                   "orientation (1 or 2), not \"root:x:0:0:root:/root:/bin/bash\"\n"},
        {"zero", "cellweave-render: \"zero\" is not a settings file: line 1 should hold the "
                 "orientation (1 or 2), not "
                 "\"????????????????????????????????????????...\"\n"},
        {"null", "cellweave-render: \"null\" is not a settings file: line 1 is missing (a "
                 "settings file has 38 lines)\n"},
    };
    for (const auto& c : cases) {
        if (!devices && std::string(c.file) != "passwd") continue;
        const CommandRun run = RunCommand(folder_, {"--settings", c.file, "-o", "out.png"});
        EXPECT_EQ(run.exitCode, 2) << c.file;
        EXPECT_EQ(run.out, "") << c.file;
        EXPECT_EQ(run.err, c.err) << c.file;
    }
    EXPECT_FALSE(fs::exists(folder_ / "out.png"));
    if (!devices) GTEST_SKIP() << "mknod is not allowed here; only the password file was tried";
}

TEST_F(RenderCommand, OptionsBeatTheSettingsFile) {
    GridSettings settings = WriteSmallPointyGrid("mine.dat");
    const CommandRun run =
        RunCommand(folder_, {"-s", "mine.dat", "--columns", "5", "--orientation", "flat", "-o",
                             "out.png", "--show-settings", "--save-settings", "copy.dat"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Flat, 5 from the option x 2 from the file: W = 66 x 5 + 22 + 1, H = 76 x 2 + 38 + 1.
    const std::string png = ReadAll(folder_ / "out.png");
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(BigEndian32(png, 16), 353u);
    EXPECT_EQ(BigEndian32(png, 20), 191u);
    for (const char* line : {"orientation = flat\n", "columns = 5\n", "rows = 2\n"})
        EXPECT_NE(run.out.find(line), std::string::npos) << run.out;
    settings.Orientation = Orientation::Vertical;
    settings.HexesPerRow = 5;
    EXPECT_EQ(ReadAll(folder_ / "copy.dat"), FormatSettingsFile(MakeSettingsFile(settings)));
}

TEST_F(RenderCommand, ShowSettingsAloneRendersNothingAndIsNotSilencedByQuiet) {
    const CommandRun run = RunCommand(folder_, {"--show-settings", "-q", "--gap", "3"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    GridSettings settings;
    settings.NumberingGap = 3;
    EXPECT_EQ(run.out, FormatSettingsInForce(settings));
    EXPECT_TRUE(Files().empty());
}

TEST_F(RenderCommand, HelpPrintsUsage) {
    const CommandRun run = RunCommand(folder_, {"--help"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.out.find("Usage: cellweave-render"), std::string::npos);
    EXPECT_TRUE(Files().empty());
}

// Killed at spread moments while it renders and writes a grid over an existing file, the command
// leaves either the old file or the complete new one, never a torn one; after SIGTERM no
// temporary file remains, and after SIGKILL none either, since the fresh file has no name until
TEST_F(RenderCommand, SvgAndPdfNamesGiveVectorFiles) {
    const struct {
        const char* name;
        const char* start;
    } cases[] = {{"grid.svg", "<?xml"}, {"grid.PDF", "%PDF-"}};
    for (const auto& c : cases) {
        const CommandRun run = RunCommand(folder_, {"--columns", "3", "--rows", "2", "-o", c.name});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(ReadAll(folder_ / c.name).substr(0, std::strlen(c.start)), c.start);
        EXPECT_NE(run.out.find("Image file saved as: "), std::string::npos) << run.out;
    }
}

TEST_F(RenderCommand, PosterWritesItsPagesAndSaysHowMany) {
    // 12 x 8 hexes of side 44 at 96 pixels per inch, on A4 less 10 mm margins (190 x 277 mm,
    // steps of 184 x 271 mm).
    GridSettings grid;
    grid.HexesPerRow = 12;
    grid.HexesPerColumn = 8;
    const HexGeometry g = ComputeHexGeometry(grid, 8, 12);
    const auto tiles = [](double pixels, double printable) {
        const double mm = pixels / 96 * 25.4;
        return mm <= printable
                   ? 1
                   : 1 + static_cast<int>(std::ceil((mm - printable) / (printable - 6)));
    };
    const int columns = tiles(static_cast<double>(g.GridWidth), 190);
    const int rows = tiles(static_cast<double>(g.GridHeight), 277);
    const std::string line = "poster: " + std::to_string(1 + columns * rows) +
                             " pages of a4 (1 overview + " + std::to_string(columns) + " × " +
                             std::to_string(rows) + " tiles)\n";
    const std::vector<std::string> args = {"--columns", "12", "--rows", "8",
                                           "--poster",  "a4", "-o",     "poster.pdf"};
    const CommandRun run = RunCommand(folder_, args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.substr(0, line.size()), line) << run.out;
    EXPECT_NE(run.out.find("Image file saved as: "), std::string::npos) << run.out;
    EXPECT_EQ(ReadAll(folder_ / "poster.pdf").substr(0, 5), "%PDF-");
    EXPECT_EQ(run.err, "");

    std::vector<std::string> quiet = args;
    quiet.push_back("--quiet");
    quiet[7] = "quiet.pdf";
    const CommandRun silent = RunCommand(folder_, quiet);
    ASSERT_EQ(silent.exitCode, 0) << silent.err;
    EXPECT_EQ(silent.out, "");
    EXPECT_EQ(ReadAll(folder_ / "quiet.pdf").substr(0, 5), "%PDF-");

    const struct {
        std::vector<std::string> args;
        const char* inErr;
    } refused[] = {
        {{"--poster", "a4", "-o", "poster.png"}, "the output name must end in .pdf"},
        {{"--poster", "a9", "-o", "bad.pdf"}, "not \"a9\""},
        {{"--poster", "a4", "--margin", "11cm", "-o", "bad.pdf"}, "--margin 11cm"},
        {{"--poster", "a4", "--format", "pdf", "-o", "-"}, "needs a file name ending in .pdf"},
    };
    for (const auto& r : refused) {
        const CommandRun bad = RunCommand(folder_, r.args);
        EXPECT_EQ(bad.exitCode, 2) << r.args[1] << ": " << bad.err;
        EXPECT_NE(bad.err.find(r.inErr), std::string::npos) << bad.err;
        EXPECT_FALSE(fs::exists(folder_ / "bad.pdf"));
    }
}

// it is complete.
TEST_F(RenderCommand, KilledWhileWritingLeavesTheOldFileOrTheNewOne) {
    GridSettings grid;
    grid.HexesPerRow = grid.HexesPerColumn = 40;
    WriteSettings("grid.dat", grid);
    ASSERT_EQ(RunCommand(folder_, {"-s", "grid.dat", "-o", "new.png", "-q"}).exitCode, 0);
    const std::string complete = ReadAll(folder_ / "new.png");
    fs::remove(folder_ / "new.png");
    const std::string old = "the old picture, which must survive or be replaced whole";
    for (const int signal : {SIGTERM, SIGKILL}) {
        for (int moment = 0; moment < 10; ++moment) {
            SCOPED_TRACE(std::string(strsignal(signal)) + " at moment " + std::to_string(moment));
            std::ofstream(folder_ / "grid.png", std::ios::binary) << old;
            const pid_t child = fork();
            if (child == 0) {
                if (chdir(folder_.c_str()) != 0) _exit(120);
                execl(CELLWEAVE_RENDER_COMMAND, CELLWEAVE_RENDER_COMMAND, "-s", "grid.dat", "-o",
                      "grid.png", "-q", static_cast<char*>(nullptr));
                _exit(121);
            }
            usleep(static_cast<useconds_t>(moment) * 60'000);
            kill(child, signal);
            int status = 0;
            waitpid(child, &status, 0);
            const std::string now = ReadAll(folder_ / "grid.png");
            EXPECT_TRUE(now == old || now == complete) << now.size() << " bytes";
            EXPECT_EQ(Files(), (std::vector<std::string>{"grid.dat", "grid.png"}));
        }
    }
}

} // namespace
} // namespace cellweave
