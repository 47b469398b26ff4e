// SPDX-License-Identifier: MIT
#include "cli/SettingOverrides.h"
#include "cli/tests/CommandRun.h"
#include "output/JpegWriter.h"
#include "output/PictureReader.h"
#include "output/tests/PngReadBack.h"
#include "render/HexLayout.h"
#include "settings/SettingsFile.h"
#include "testing/PictureEncoders.h"
#include "testing/PngFiles.h"
#include "testing/ReferenceOver.h"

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
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace cellweave {
namespace {

using test::ReferenceOver;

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
    // huge.dat: a grid far too large for memory, 900,601 x 1,039,901 pixels, which the command
    // can only draw band by band; taken: a folder where a file is asked for.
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
        {{"--output", "taken"}, 1, "taken"},
        {{"--output", "no/such/folder/grid.png"}, 1, "no/such/folder"},
        {{"--bogus"}, 2, "unknown option \"--bogus\""},
        {{"--output", "grid.gif"}, 2, "\".gif\""},
        {{"--output", "grid", "--format", "pdf"}, 2, "needs a file name ending in .pdf"},
        {{"--side", "700"}, 2, "--side takes a number from 5 to 600, not \"700\""},
        {{"--dpi", "0"}, 2, "--dpi"},
        {{"--settings"}, 2, "--settings needs a value"},
    };
    for (const auto& c : cases) {
        const CommandRun run = RunCommand(folder_, c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args[0] << ": " << run.err;
        EXPECT_NE(run.err.find(c.inErr), std::string::npos) << run.err;
    }
    // The huge grid is drawn in bands within the budget and saved as it is drawn; a write that
    // fails part way leaves no part of the file.
    const CommandRun huge = RunCommand(folder_,
                                       {"--settings", "huge.dat", "--max-memory", "256M",
                                        "--max-pixels", "none", "-o", "huge.png"},
                                       StandardOutput::File, 1 << 20);
    EXPECT_EQ(huge.exitCode, 1) << huge.err;
    EXPECT_NE(huge.err.find("File too large"), std::string::npos) << huge.err;
    EXPECT_NE(huge.out.find("Drawn and saved in bands of"), std::string::npos) << huge.out;
    EXPECT_EQ(Files(), (std::vector<std::string>{"huge.dat", "taken"})); // nothing half-written
}

std::string OutputOf(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// The GIS formats and the world file from the command, read by GDAL's own programs.
TEST_F(RenderCommand, WritesGisFilesAndWorldFilesThatGdalReads) {
    const CommandRun gpkg =
        RunCommand(folder_, {"--rows", "2", "--columns", "3", "--edges", "--georef",
                             "500000,4100000,2", "--crs", "EPSG:32633", "-o", "grid.gpkg"});
    ASSERT_EQ(gpkg.exitCode, 0) << gpkg.err;
    const std::string info = OutputOf("ogrinfo -so -al '" + (folder_ / "grid.gpkg").string() + "'");
    EXPECT_NE(info.find("Layer name: hexes"), std::string::npos) << info;
    EXPECT_NE(info.find("Feature Count: 6\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Layer name: edges"), std::string::npos) << info;
    EXPECT_NE(info.find("32633"), std::string::npos) << info;

    const CommandRun json = RunCommand(folder_, {"--rows", "1", "--columns", "2", "--format",
                                                 "geojson", "-o", "cells", "--quiet"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    EXPECT_NE(OutputOf("ogrinfo -so -al '" + (folder_ / "cells").string() + "'")
                  .find("Feature Count: 2\n"),
              std::string::npos);

    const CommandRun png = RunCommand(
        folder_, {"--rows", "1", "--columns", "1", "--world-file", "-o", "grid.bmp", "--quiet"});
    ASSERT_EQ(png.exitCode, 0) << png.err;
    EXPECT_EQ(ReadAll(folder_ / "grid.bpw"), "1\n0\n0\n-1\n0.5\n-0.5\n");
    EXPECT_EQ(Files(), (std::vector<std::string>{"cells", "grid.bmp", "grid.bpw", "grid.gpkg"}));
}

// The SVG for editing, to a file and to standard output: the groups, one path per hex and the
// labels as text, by the options.
TEST_F(RenderCommand, WritesTheSvgForEditing) {
    const CommandRun file = RunCommand(
        folder_, {"--rows", "2", "--columns", "3", "--svg-hexes", "-o", "grid.svg", "--quiet"});
    ASSERT_EQ(file.exitCode, 0) << file.err;
    const std::string hexes = ReadAll(folder_ / "grid.svg");
    for (const char* id : {"id=\"background\"", "id=\"hexes\"", "id=\"lines\"",
                           "id=\"label-backgrounds\"", "id=\"labels\"", "id=\"markers\"",
                           "id=\"hex-0101\"", "id=\"hex-0302\"", "id=\"label-0302\""})
        EXPECT_NE(hexes.find(id), std::string::npos) << id;
    EXPECT_EQ(hexes.find("<text"), std::string::npos);

    const CommandRun text = RunCommand(
        folder_, {"--rows", "2", "--columns", "3", "--svg-text", "--format", "svg", "-o", "-"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_NE(text.out.find("id=\"labels\""), std::string::npos);
    EXPECT_EQ(text.out.find("id=\"hexes\""), std::string::npos);
    EXPECT_NE(text.out.find(">0302</text>"), std::string::npos);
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
        {{"--settings", "huge.dat", "--max-pixels", "none", "--output", "huge.bmp"},
         "too large for a BMP file"},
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
    // A device as /dev/zero is, made here: it never ends. (An empty file is read as the window
    // reads it, see HandEditedSettingsTest.cpp.)
    const bool devices = mknod((folder_ / "zero").c_str(), S_IFCHR | 0644, makedev(1, 5)) == 0;
    const struct {
        const char* file;
        const char* err;
    } cases[] = {
        {"passwd", "cellweave-render: \"passwd\" is not a settings file: line 1 should hold the "
                   "orientation (1 or 2), not \"root:x:0:0:root:/root:/bin/bash\"\n"},
        {"zero", "cellweave-render: \"zero\" is not a settings file: it holds more than 1 MiB, "
                 "where a settings file holds 38 short lines\n"},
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
    // To standard output with --format, the same bytes as the file; the messages go to standard
    // error.
    for (const char* format : {"svg", "pdf"}) {
        const CommandRun run =
            RunCommand(folder_, {"--columns", "3", "--rows", "2", "--format", format, "-o", "-"},
                       StandardOutput::Pipe);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::string file = std::string("grid.") + (format[0] == 's' ? "svg" : "PDF");
        const std::string written = ReadAll(folder_ / file);
        if (format[0] == 's') {
            EXPECT_EQ(run.out, written);
        } else {
            // A PDF carries the moment it was made.
            EXPECT_EQ(run.out.substr(0, 5), "%PDF-");
            EXPECT_EQ(run.out.size(), written.size());
        }
        EXPECT_NE(run.err.find("Image written to standard output"), std::string::npos) << run.err;
    }
}

// With --hex-size the poster prints the hexes at that length: 30 x 20 hexes 16 mm across flats
// measure about 30 x 16 x 0.75 by 20 x 18.5 mm, which A4 less 10 mm margins with 6 mm of overlap
// (steps of 184 x 271 mm) takes on 3 x 2 tiles.
TEST_F(RenderCommand, PosterOfAHexSizePrintsTheHexesAtThatLength) {
    const CommandRun run = RunCommand(folder_, {"--columns", "30", "--rows", "20", "--hex-size",
                                                "16mm", "--poster", "a4", "-o", "poster.pdf"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("hex 16.00 mm across flats"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("poster: 7 pages of a4 (1 overview + 3 × 2 tiles)"), std::string::npos)
        << run.out;
}

TEST_F(RenderCommand, PosterWritesItsPagesAndSaysHowMany) {
    // 12 x 8 hexes of side 44 at 96 pixels per inch, on A4 less 10 mm margins (190 x 277 mm,
    // steps of 184 x 271 mm).
    GridSettings grid;
    grid.HexesPerRow = 12;
    grid.HexesPerColumn = 8;
    const HexGeometry g = HexLayout::Create(grid, 8, 12)->Geometry();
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

// The chunk types of a PNG in order, each IDAT shown once, walked by hand.
std::string PngChunkKinds(const std::string& png, std::string* phys = nullptr) {
    std::string kinds;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::size_t length = BigEndian32(png, at);
        const std::string type = png.substr(at + 4, 4);
        if (type == "pHYs" && phys != nullptr) *phys = png.substr(at + 8, length);
        if (!(type == "IDAT" && kinds.ends_with("IDAT")))
            kinds += (kinds.empty() ? "" : " ") + type;
        at += 12 + length;
    }
    return kinds;
}

TEST_F(RenderCommand, HexSizeWritesTheResolutionAndSaysWhatItAchieved) {
    const CommandRun run =
        RunCommand(folder_, {"--hex-size", "16mm", "--ppi", "300", "--columns", "2", "--rows", "2",
                             "--show-settings", "-o", "g.png"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // 16 mm at 300 ppi is 188.98 pixels; side 109 gives 188.
    EXPECT_NE(run.out.find("hex 15.92 mm across flats at 300 ppi\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("side = 109\n"), std::string::npos) << run.out;
    std::string phys;
    EXPECT_EQ(PngChunkKinds(ReadAll(folder_ / "g.png"), &phys), "IHDR pHYs IDAT IEND");
    EXPECT_EQ(phys, std::string("\0\0\x2e\x23\0\0\x2e\x23\x01", 9)); // 11811 per metre

    const CommandRun quiet = RunCommand(
        folder_, {"--hex-size", "0.5in", "--columns", "2", "--rows", "2", "-q", "-o", "q.png"});
    ASSERT_EQ(quiet.exitCode, 0) << quiet.err;
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(PngChunkKinds(ReadAll(folder_ / "q.png"), &phys), "IHDR pHYs IDAT IEND");
    EXPECT_EQ(phys, std::string("\0\0\x0e\xc4\0\0\x0e\xc4\x01", 9)); // 96 ppi: 3780

    // Without a physical size, nothing but the pixels' chunks, as ever.
    ASSERT_EQ(RunCommand(folder_, {"--columns", "2", "-q", "-o", "plain.png"}).exitCode, 0);
    EXPECT_EQ(PngChunkKinds(ReadAll(folder_ / "plain.png")), "IHDR IDAT IEND");
}

// Sized in lengths, the grid is for print at --ppi: the number font is made at that resolution
// unless --dpi says otherwise.
TEST_F(RenderCommand, NumberFontFollowsThePpiOfAHexSize) {
    const std::vector<std::string> grid = {"--hex-size", "8mm",    "--ppi", "300", "--columns",
                                           "2",          "--rows", "2",     "-q"};
    auto render = [&](std::vector<std::string> extra, const char* name) {
        std::vector<std::string> args = grid;
        args.insert(args.end(), extra.begin(), extra.end());
        args.insert(args.end(), {"-o", name});
        EXPECT_EQ(RunCommand(folder_, args).exitCode, 0) << name;
        return ReadAll(folder_ / name);
    };
    const std::string atPpi = render({}, "ppi.png");
    EXPECT_EQ(atPpi, render({"--dpi", "300"}, "dpi300.png"));
    EXPECT_NE(atPpi, render({"--dpi", "96"}, "dpi96.png"));
    // Quiet means no lines for the vector outputs either.
    const CommandRun quiet = RunCommand(folder_, {"--columns", "2", "-q", "-o", "v.svg"});
    EXPECT_EQ(quiet.exitCode, 0) << quiet.err;
    EXPECT_EQ(quiet.out, "");
}

TEST_F(RenderCommand, BadHexSizesAreUsageErrors) {
    for (const char* bad : {"16 parsecs", "-3mm", "0", "1e9in"}) {
        const CommandRun run = RunCommand(folder_, {"--hex-size", bad});
        EXPECT_EQ(run.exitCode, 2) << bad;
        EXPECT_NE(run.err.find("--hex-size \"" + std::string(bad) + "\""), std::string::npos)
            << run.err;
    }
    EXPECT_EQ(Files(), std::vector<std::string>{});
}

// A number from a page's description, such as the 72.5 of width="72.5pt" or of "Page size: 72.5".
double NumberAfter(const std::string& text, const std::string& before) {
    const std::size_t at = text.find(before);
    if (at == std::string::npos) return -1;
    return std::strtod(text.c_str() + at + before.size(), nullptr);
}

// 25 mm at 96 ppi is 94.49 pixels: the hexes are 94 pixels across flats, and the page is scaled
// so that those 94 pixels measure 25 mm (70.866 points).
TEST_F(RenderCommand, VectorPagesShowTheHexesAtExactlyTheAskedLength) {
    for (const char* name : {"g.svg", "g.pdf"}) {
        SCOPED_TRACE(name);
        const CommandRun run = RunCommand(folder_, {"--hex-size", "25mm", "--columns", "3",
                                                    "--rows", "2", "--show-settings", "-o", name});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.out.find("hex 25.00 mm across flats at 95.504 ppi\n"), std::string::npos)
            << run.out;
        GridSettings settings;
        settings.HexSide = static_cast<std::int32_t>(NumberAfter(run.out, "side = "));
        const HexGeometry g = HexLayout::Create(settings, 2, 3)->Geometry();
        ASSERT_EQ(2 * g.LongLeg, 94) << run.out;
        double widthPoints = 0;
        if (std::string(name) == "g.svg") {
            widthPoints = NumberAfter(ReadAll(folder_ / name), "width=\"");
        } else {
            const std::string info =
                "pdfinfo " + (folder_ / name).string() + " > " + (folder_ / "info.txt").string();
            ASSERT_EQ(std::system(info.c_str()), 0);
            widthPoints = NumberAfter(ReadAll(folder_ / "info.txt"), "Page size:");
        }
        const double flatsPoints = widthPoints * 94 / static_cast<double>(g.GridWidth);
        EXPECT_NEAR(flatsPoints, 25 / 25.4 * 72, 0.01) << widthPoints << " for " << g.GridWidth;
    }
}

std::unique_ptr<RasterImage> ReadPicture(const fs::path& path) {
    auto read = test::ReadPngFile(path.string());
    EXPECT_TRUE(read) << path << ": " << read.Error();
    return read ? std::move(*read) : nullptr;
}

test::PngPicture Picture(int bitDepth, int colorType, bool interlaced) {
    test::PngPicture p;
    p.Width = 37, p.Height = 29, p.BitDepth = bitDepth, p.ColorType = colorType;
    p.Interlaced = interlaced;
    const int channels = test::PngChannels(colorType);
    const std::uint32_t top = colorType == 3 ? 3 : (1u << bitDepth) - 1;
    for (std::uint32_t i = 0; i < p.Width * p.Height * static_cast<std::uint32_t>(channels); ++i)
        p.Samples.push_back(i * 2654435761u % (top + 1));
    if (colorType == 3) {
        p.Palette = std::string("\x10\x20\x30\xA0\xB0\xC0\xFF\x00\x80\x01\x02\x03", 12);
        p.Transparency = std::string("\x00\x7F\xFF", 3);
    }
    return p;
}

TEST_F(RenderCommand, OntoComposesTheGridOverThePictureAtTheOffset) {
    const struct {
        const char* what;
        test::PngPicture picture;
    } pictures[] = {
        {"16-bit grey", Picture(16, 0, false)},
        {"2-bit palette with tRNS", Picture(2, 3, false)},
        {"8-bit RGBA", Picture(8, 6, false)},
        {"interlaced 8-bit RGB", Picture(8, 2, true)},
    };
    const std::vector<std::string> grid = {"--side",         "6",
                                           "--columns",      "3",
                                           "--rows",         "2",
                                           "--thickness",    "2",
                                           "--no-numbering", "--line-colour",
                                           "#C01020A0"};
    std::vector<std::string> gridAlone = grid;
    gridAlone.insert(gridAlone.end(), {"-q", "-o", "grid.png"});
    ASSERT_EQ(RunCommand(folder_, gridAlone).exitCode, 0);
    const auto gridImage = ReadPicture(folder_ / "grid.png");
    ASSERT_TRUE(gridImage);
    for (const auto& p : pictures) {
        std::ofstream(folder_ / "map.png", std::ios::binary) << test::EncodePngByHand(p.picture);
        const std::string mapBytes = ReadAll(folder_ / "map.png");
        const auto map = ReadPicture(folder_ / "map.png");
        ASSERT_TRUE(map);
        for (const auto& [x, y] : {std::pair{0, 0}, {5, 3}, {-4, -7}, {20, -2}, {-25, 20}}) {
            SCOPED_TRACE(std::string(p.what) + " at " + std::to_string(x) + "," +
                         std::to_string(y));
            std::vector<std::string> args = grid;
            const std::string offset = std::to_string(x) + "," + std::to_string(y);
            args.insert(args.end(), {"--onto", "map.png", "--offset", offset, "-o", "out.png"});
            const CommandRun run = RunCommand(folder_, args);
            ASSERT_EQ(run.exitCode, 0) << run.err;
            const auto out = ReadPicture(folder_ / "out.png");
            ASSERT_TRUE(out);
            ASSERT_EQ(out->Width(), 37);
            ASSERT_EQ(out->Height(), 29);
            int uncovered = 0, under = 0, wrong = 0;
            for (int py = 0; py < 29; ++py)
                for (int px = 0; px < 37; ++px) {
                    // An opaque picture stays opaque: its pixels are written with alpha 255.
                    const Color picture = map->Row(py)[px] | (map->HasAlpha() ? 0 : 0xFF000000u);
                    const bool inGrid = gridImage->Bounds().Contains(px - x, py - y);
                    const Color line = inGrid ? gridImage->Row(py - y)[px - x] : 0;
                    if (AlphaOf(line) == 0) ++uncovered;
                    if (AlphaOf(line) != 0) ++under;
                    const Color expected = ReferenceOver(picture, line);
                    if (out->Row(py)[px] != expected && ++wrong <= 3) {
                        ADD_FAILURE()
                            << std::hex << "at " << std::dec << px << "," << py << std::hex
                            << ": 0x" << out->Row(py)[px] << ", expected 0x" << expected;
                    }
                }
            EXPECT_EQ(wrong, 0);
            EXPECT_GT(uncovered, 0);
            EXPECT_GT(under, 0);
            EXPECT_EQ(ReadAll(folder_ / "map.png"), mapBytes);
        }
    }
}

TEST_F(RenderCommand, OntoWithAnOpaqueLineShowsTheLineAndFitsTheGrid) {
    std::ofstream(folder_ / "map.png", std::ios::binary)
        << test::EncodePngByHand(Picture(8, 2, false));
    const CommandRun run =
        RunCommand(folder_, {"--side", "6", "--no-numbering", "--no-smooth", "--line-colour",
                             "#0000FF", "--onto", "map.png", "--fit", "--offset", "-3,4",
                             "--show-settings", "-o", "map.png"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Side 6, flat sides up: 9 x columns + 4 wide and 10 x rows + 6 high, to cover 40 pixels from
    // -3 and 25 from 4.
    EXPECT_NE(run.out.find("fit: 4 hexes per row, 2 per column\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("columns = 4\n"), std::string::npos) << run.out;
    const auto out = ReadPicture(folder_ / "map.png"); // -o the picture replaces it
    ASSERT_TRUE(out);
    int blue = 0;
    for (std::size_t i = 0; i < out->PixelCount(); ++i) blue += out->Pixels()[i] == 0xFFFF0000u;
    EXPECT_GT(blue, 30);
}

// The picture as the reader gives it to the window: the command's composite must match it.
std::unique_ptr<RasterImage> DecodeAsTheWindowDoes(const std::string& bytes) {
    auto read = DecodePicture({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()},
                              DefaultPictureLimits());
    EXPECT_TRUE(read) << read.Error();
    return read ? std::move(read->Image) : nullptr;
}

TEST_F(RenderCommand, OntoReadsJpegWebPAndTiffAndGridOnlyWritesTheGridAlone) {
    const std::vector<std::string> grid = {"--side",        "6",        "--columns",      "3",
                                           "--rows",        "2",        "--no-numbering", "-q",
                                           "--line-colour", "#C01020A0"};
    std::vector<std::string> gridAlone = grid;
    gridAlone.insert(gridAlone.end(), {"-o", "grid.png"});
    ASSERT_EQ(RunCommand(folder_, gridAlone).exitCode, 0);
    const auto gridImage = ReadPicture(folder_ / "grid.png");
    ASSERT_TRUE(gridImage);

    const int width = 37, height = 29;
    std::vector<Color> pixels;
    std::vector<std::uint8_t> rgb;
    std::vector<std::uint16_t> samples;
    for (int i = 0; i < width * height; ++i) {
        const Color c = MakeColor(i * 7 % 256, 255 - i % 256, i * 13 % 256);
        pixels.push_back(c);
        for (unsigned s : {RedOf(c), GreenOf(c), BlueOf(c)}) {
            rgb.push_back(static_cast<std::uint8_t>(s));
            samples.push_back(static_cast<std::uint16_t>(s));
        }
    }
    const struct {
        const char* name;
        std::string bytes;
    } maps[] = {
        {"map.jpg", test::EncodeJpeg(width, height, rgb, {JCS_RGB, true, 90, 0, 0})},
        {"map.webp", test::EncodeWebP(width, height, pixels, true)},
        {"map.tif", test::EncodeTiff((folder_ / "made.tif").string(), width, height, samples, {})},
    };
    fs::remove(folder_ / "made.tif");
    for (const auto& map : maps) {
        SCOPED_TRACE(map.name);
        std::ofstream(folder_ / map.name, std::ios::binary) << map.bytes;
        const auto picture = DecodeAsTheWindowDoes(map.bytes);
        ASSERT_TRUE(picture);
        for (const bool gridOnly : {false, true}) {
            std::vector<std::string> args = grid;
            args.insert(args.end(), {"--onto", map.name, "--offset", "5,-3", "-o", "out.png"});
            if (gridOnly) args.push_back("--grid-only");
            const CommandRun run = RunCommand(folder_, args);
            ASSERT_EQ(run.exitCode, 0) << run.err;
            const auto out = ReadPicture(folder_ / "out.png");
            ASSERT_TRUE(out);
            ASSERT_EQ(out->Width(), width);
            ASSERT_EQ(out->Height(), height);
            int wrong = 0, lines = 0, clear = 0;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const bool inGrid = gridImage->Bounds().Contains(x - 5, y + 3);
                    const Color line = inGrid ? gridImage->Row(y + 3)[x - 5] : 0;
                    const Color expected =
                        gridOnly ? line : ReferenceOver(picture->Row(y)[x], line);
                    lines += AlphaOf(line) != 0;
                    clear += gridOnly && out->Row(y)[x] == 0;
                    if (out->Row(y)[x] != expected && ++wrong <= 3)
                        ADD_FAILURE()
                            << (gridOnly ? "grid only" : "composite") << " at " << x << "," << y
                            << std::hex << ": 0x" << out->Row(y)[x] << ", expected 0x" << expected;
                }
            EXPECT_EQ(wrong, 0);
            EXPECT_GT(lines, 0);
            if (gridOnly) {
                EXPECT_GT(clear, 100) << "left of the grid the overlay is transparent";
            }
            EXPECT_EQ(ReadAll(folder_ / map.name), map.bytes);
        }
        fs::remove(folder_ / map.name);
    }

    for (const auto& [args, inErr] :
         {std::pair<std::vector<std::string>, std::string>{
              {"--grid-only", "-o", "out.png"}, "--grid-only writes the grid at the size of"},
          {{"--onto", "map.webp", "--grid-only", "-o", "out.bmp"},
           "--grid-only writes a transparent PNG, not bmp"}}) {
        const CommandRun run = RunCommand(folder_, args);
        EXPECT_EQ(run.exitCode, 2) << run.err;
        EXPECT_NE(run.err.find(inErr), std::string::npos) << run.err;
    }
}

// Whatever the placement, pixel grid or turned real-valued one, the overlay laid over the picture
// is the composite.
TEST_F(RenderCommand, GridOnlyLaidOverThePictureIsTheComposite) {
    const int width = 41, height = 33;
    std::vector<Color> pixels;
    for (int i = 0; i < width * height; ++i)
        pixels.push_back(MakeColor(i * 5 % 256, i * 11 % 256, 255 - i * 3 % 256));
    const std::string map = test::EncodeWebP(width, height, pixels, true);
    std::ofstream(folder_ / "map.webp", std::ios::binary) << map;
    const auto picture = DecodeAsTheWindowDoes(map);
    ASSERT_TRUE(picture);
    for (const std::vector<std::string>& placement :
         {std::vector<std::string>{"--offset", "-4,6"},
          {"--side", "7.5", "--origin", "2.5,1.25", "--angle", "3"}}) {
        SCOPED_TRACE(placement[1]);
        std::vector<std::string> args = {
            "-q", "--no-numbering", "--line-colour", "#2040E0B0", "--columns", "4", "--rows",
            "3",  "--onto",         "map.webp"};
        if (placement[0] != "--side") args.insert(args.end(), {"--side", "6"});
        args.insert(args.end(), placement.begin(), placement.end());
        std::vector<std::string> composite = args, overlay = args;
        composite.insert(composite.end(), {"-o", "composite.png"});
        overlay.insert(overlay.end(), {"--grid-only", "-o", "overlay.png"});
        const CommandRun first = RunCommand(folder_, composite);
        ASSERT_EQ(first.exitCode, 0) << first.err;
        const CommandRun second = RunCommand(folder_, overlay);
        ASSERT_EQ(second.exitCode, 0) << second.err;
        const auto c = ReadPicture(folder_ / "composite.png");
        const auto o = ReadPicture(folder_ / "overlay.png");
        ASSERT_TRUE(c && o);
        ASSERT_EQ(o->Width(), width);
        ASSERT_EQ(o->Height(), height);
        int wrong = 0, drawn = 0, clear = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const Color line = o->Row(y)[x];
                drawn += AlphaOf(line) != 0;
                clear += line == 0;
                const Color expected = ReferenceOver(picture->Row(y)[x], line);
                if (c->Row(y)[x] != expected && ++wrong <= 3)
                    ADD_FAILURE() << "at " << x << "," << y << std::hex << ": 0x" << c->Row(y)[x]
                                  << ", expected 0x" << expected;
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(drawn, 50);
        EXPECT_GT(clear, 50);
    }
}

// A JPEG is the PNG's pixels through the JPEG encoder, to a file or to standard output, of a
// grid over a picture or alone; its density is the resolution asked for.
TEST_F(RenderCommand, JpegHoldsThePngsPixelsAndTheResolutionAsked) {
    ASSERT_EQ(
        RunCommand(folder_, {"-q", "--columns", "6", "--rows", "5", "-o", "map.png"}).exitCode, 0);
    const std::vector<std::string> grids[] = {
        {"--onto", "map.png", "--fit"},
        {"--onto", "map.png", "--side", "23.5", "--origin", "3.5,-2.25", "--angle", "1.5", "--fit"},
        {"--columns", "4", "--rows", "3"},
    };
    for (const auto& grid : grids) {
        SCOPED_TRACE(grid[grid.size() - 1]);
        auto run = [&](std::vector<std::string> output, StandardOutput to = StandardOutput::File) {
            output.insert(output.begin(), grid.begin(), grid.end());
            return RunCommand(folder_, output, to);
        };
        ASSERT_EQ(run({"-o", "out.png"}).exitCode, 0);
        ASSERT_EQ(run({"-o", "out.JPEG"}).exitCode, 0);
        const CommandRun piped = run({"--format", "jpg", "-o", "-"}, StandardOutput::Pipe);
        ASSERT_EQ(piped.exitCode, 0) << piped.err;
        const Result<std::unique_ptr<RasterImage>> png =
            test::ReadPngFile((folder_ / "out.png").string());
        ASSERT_TRUE(png) << png.Error();
        MemorySink expected;
        ASSERT_TRUE(EncodeJpeg(**png, expected));
        const std::string bytes(expected.Bytes().begin(), expected.Bytes().end());
        EXPECT_TRUE(ReadAll(folder_ / "out.JPEG") == bytes);
        EXPECT_TRUE(piped.out == bytes);
    }
    ASSERT_EQ(
        RunCommand(folder_, {"--hex-size", "16mm", "--ppi", "300", "-o", "print.jpg"}).exitCode, 0);
    const std::string print = ReadAll(folder_ / "print.jpg");
    ASSERT_GT(print.size(), 18u);
    // JFIF: units 1 (dots per inch), then the densities across and down
    EXPECT_EQ(print.substr(6, 5), std::string("JFIF\0", 5));
    EXPECT_EQ(print.substr(13, 5), std::string("\x01\x01\x2C\x01\x2C", 5));
}

TEST_F(RenderCommand, BrokenOrHugePicturesAreRefusedAndLeftAlone) {
    const std::string good = test::EncodePngByHand(Picture(8, 6, false));
    const struct {
        const char* what;
        std::string bytes;
        const char* inErr;
    } cases[] = {
        {"not a picture", "GIF89a and more", "it is not a PNG, JPEG, WebP or TIFF picture"},
        {"truncated", good.substr(0, good.size() / 2), "it is a broken PNG: "},
        {"100000 square", test::PngPromisingSize(100000, 100000),
         "100000 x 100000 pixels are more than the limit of 1073741824 pixels"},
        {"2^31-1 square", test::PngPromisingSize(0x7FFFFFFF, 0x7FFFFFFF),
         "pixels are more than the limit"},
        // 69 bytes that once made the reader ask for a row pointer per claimed row first.
        {"1 x 2^31-1", test::PngPromisingSize(1, 0x7FFFFFFF), "pixels are more than the limit"},
        {"a zTXt chunk of 2^31-1 bytes",
         test::PngSignature + test::HeaderChunk(1, 1, 8, 0, false) +
             test::BigEndianBytes(0x7FFFFFFF) + "zTXtabc",
         "it is a broken PNG: zTXt: chunk data is too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(folder_ / "map.png", std::ios::binary) << c.bytes;
        for (const char* output : {"out.png", "map.png"}) {
            const CommandRun run = RunCommand(folder_, {"--onto", "map.png", "-o", output});
            EXPECT_EQ(run.exitCode, 1) << run.err;
            EXPECT_NE(run.err.find("Cannot read the picture \"map.png\": "), std::string::npos)
                << run.err;
            EXPECT_NE(run.err.find(c.inErr), std::string::npos) << run.err;
            EXPECT_EQ(ReadAll(folder_ / "map.png"), c.bytes);
            EXPECT_EQ(Files(), std::vector<std::string>{"map.png"});
        }
    }
}

} // namespace
} // namespace cellweave
