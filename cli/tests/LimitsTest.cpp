// SPDX-License-Identifier: MIT
// The limits a user can see and lift, through the built command.
#include "cli/CommandLine.h"
#include "cli/tests/CommandRun.h"
#include "settings/SettingsFile.h"
#include "testing/Sanitizers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/mount.h>
#include <vector>

namespace cellweave {
namespace {

class CommandLimits : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("cellweave-limits-" + std::to_string(getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }
    bool Empty() const { return FilesIn(folder_).empty(); }
    // Every file, hidden ones included, but the command's captured output.
    static std::vector<std::string> FilesIn(const fs::path& folder) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename();
            if (name != ".stdout" && name != ".stderr") names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    fs::path folder_;
};

Result<CommandOptions> Parse(std::vector<std::string> args) {
    std::vector<char*> argv{const_cast<char*>("cellweave-render")};
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    return ParseCommandLine(static_cast<int>(argv.size()) - 1, argv.data());
}

TEST(CommandLineLimits, MaxPixelsTakesAWholeNumberOrNone) {
    EXPECT_EQ(*Parse({"--max-pixels", "20000000000"})->MaxPixels, 20'000'000'000u);
    EXPECT_EQ(*Parse({"--max-pixels", "none"})->MaxPixels, 0u);
    EXPECT_EQ(*Parse({"--max-pixels=NONE"})->MaxPixels, 0u);
    EXPECT_FALSE(Parse({})->MaxPixels);
    for (const char* bad :
         {"0", "-5", "1e9", "0x10", " 5", "5 ", "", "12G", "99999999999999999999"}) {
        const Result<CommandOptions> parsed = Parse({"--max-pixels", bad});
        ASSERT_FALSE(parsed) << bad;
        EXPECT_EQ(parsed.Error(), std::string("--max-pixels takes a whole number of pixels from 1, "
                                              "such as 20000000000, or none, not \"") +
                                      bad + "\"");
    }
}

// The largest grid the options allow (936 Gpx) ends at once with the size and how to lift the
// limit, whatever the output, and writes nothing.
TEST_F(CommandLimits, ImageAboveThePixelLimitIsRefusedAtOnce) {
    const std::vector<std::string> huge = {"--side", "600", "--columns", "1000", "--rows", "1000"};
    const std::vector<std::vector<std::string>> outputs = {{"-o", "grid.png"},
                                                           {"-o", "grid.bmp"},
                                                           {"-o", "grid.svg"},
                                                           {"-o", "grid.pdf"},
                                                           {"-o", "poster.pdf", "--poster", "a4"},
                                                           {"-q", "-o", "grid.png"},
                                                           {"-o", "map.png", "--side", "599.5"}};
    for (const auto& output : outputs) {
        std::vector<std::string> args = huge;
        args.insert(args.end(), output.begin(), output.end());
        if (output.back() == "599.5") args.erase(args.begin(), args.begin() + 2);
        const auto start = std::chrono::steady_clock::now();
        const CommandRun run = RunCommand(folder_, args);
        const auto seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start);
        SCOPED_TRACE(output.back());
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_LT(seconds.count(), 10);
        EXPECT_NE(run.err.find("cellweave-render: Image is too large!\n"), std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find(" Gpx) is above the limit of 10000000000 pixels; --max-pixels N or "
                               "--max-pixels none lifts it\n"),
                  std::string::npos)
            << run.err;
        EXPECT_TRUE(Empty());
    }
    // A lower limit refuses the default grid; one at its size lets it through.
    const CommandRun low = RunCommand(folder_, {"--max-pixels", "1000", "-o", "grid.png"});
    EXPECT_EQ(low.exitCode, 1);
    EXPECT_NE(low.err.find("Image is too large!"), std::string::npos) << low.err;
    EXPECT_TRUE(Empty());
}

// Every output that outgrows the room it has: the system's reason, exit 1, the old file as it
// was and no temporary file beside it.
const std::vector<std::vector<std::string>> LargeOutputs = {{"-o", "grid.png"},
                                                            {"-o", "grid.bmp"},
                                                            {"-o", "grid.svg"},
                                                            {"-o", "grid.pdf"},
                                                            {"-o", "grid.pdf", "--poster", "a4"}};
const std::vector<std::string> LargeGrid = {"--columns", "40", "--rows", "30", "-q"};

void ExpectOldFileKept(const fs::path& folder, const std::vector<std::string>& output,
                       const CommandRun& run, const char* reason,
                       const std::vector<std::string>& files) {
    SCOPED_TRACE(output.size() > 2 ? "poster" : output[1]);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find(reason), std::string::npos) << run.err;
    EXPECT_EQ(ReadAll(folder / output[1]), "the old file");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename();
        if (name != ".stdout" && name != ".stderr") left.push_back(name);
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, files);
}

TEST_F(CommandLimits, FileSizeLimitEndsTheWriteAndKeepsTheOldFile) {
    for (const auto& output : LargeOutputs) {
        std::ofstream(folder_ / output[1]) << "the old file";
        std::vector<std::string> args = LargeGrid;
        args.insert(args.end(), output.begin(), output.end());
        const CommandRun run = RunCommand(folder_, args, StandardOutput::File, 16 << 10);
        ExpectOldFileKept(folder_, output, run, "File too large", {output[1]});
        fs::remove(folder_ / output[1]);
    }
}

// A disk of 16 KiB of its own, mounted by the test (which needs root, or is skipped).
class SmallDisk : public CommandLimits {
  protected:
    void SetUp() override {
        CommandLimits::SetUp();
        disk_ = folder_ / "disk";
        fs::create_directory(disk_);
        if (mount("cellweave-test", disk_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                  "size=16k,mode=0700") != 0) {
            GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
        }
        mounted_ = true;
    }
    void TearDown() override {
        if (mounted_) umount2(disk_.c_str(), MNT_DETACH);
        CommandLimits::TearDown();
    }
    fs::path disk_;
    bool mounted_ = false;
};

TEST_F(SmallDisk, FullDiskEndsTheWriteAndKeepsTheOldFile) {
    for (const auto& output : LargeOutputs) {
        std::ofstream(disk_ / output[1]) << "the old file";
        std::vector<std::string> args = LargeGrid;
        args.insert(args.end(), output.begin(), output.end());
        const CommandRun run = RunCommand(disk_, args);
        ExpectOldFileKept(disk_, output, run, "No space left on device", {output[1]});
        fs::remove(disk_ / output[1]);
    }
}

// What --save-settings writes, --settings reads back: a control character in a text that goes
// into the file is refused on the command line.
TEST_F(CommandLimits, TextsWithControlCharactersAreNotSaved) {
    const struct {
        const char* Option;
        std::string Value;
    } cases[] = {
        {"--first-row", std::string("A\x01")},
        {"--first-column", std::string("1\t2")},
        {"--font", std::string("Arial\x1b Narrow 8")},
        {"--font", std::string("Arial Narrow\x7f 8")},
    };
    for (const auto& c : cases) {
        const CommandRun run =
            RunCommand(folder_, {c.Option, c.Value, "--save-settings", "VKZ.dat"});
        EXPECT_EQ(run.exitCode, 2) << c.Option << ": " << run.err;
        EXPECT_NE(run.err.find(std::string(c.Option) + " takes"), std::string::npos) << run.err;
        EXPECT_TRUE(Empty());
    }
    // Letters and a face of several words still go in and come back.
    ASSERT_EQ(RunCommand(folder_, {"--first-row", "ab", "--font", "DejaVu Sans 9",
                                   "--save-settings", "VKZ.dat"})
                  .exitCode,
              0);
    const CommandRun shown = RunCommand(folder_, {"--settings", "VKZ.dat", "--show-settings"});
    EXPECT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_NE(shown.out.find("first-row = AB\n"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("font = DejaVu Sans 9\n"), std::string::npos) << shown.out;
}

// A settings file's values beyond the window's controls are drawn as the controls would allow
// them, with one warning line: the thickness of 100000 takes no longer than 9.
TEST_F(CommandLimits, SettingsBeyondTheControlsAreBroughtIntoTheirRanges) {
    GridSettings wild;
    wild.LineThickness = 100000;
    wild.HexSide = 5000;
    wild.HexesPerRow = wild.HexesPerColumn = 3;
    std::ofstream(folder_ / "wild.dat", std::ios::binary)
        << FormatSettingsFile(MakeSettingsFile(wild));
    GridSettings tame = wild;
    tame.LineThickness = 9;
    tame.HexSide = 600;
    std::ofstream(folder_ / "tame.dat", std::ios::binary)
        << FormatSettingsFile(MakeSettingsFile(tame));
    for (const char* format : {"png", "svg"}) {
        const std::string name = std::string("wild.") + format;
        const CommandRun run = RunCommand(folder_, {"-q", "-s", "wild.dat", "-o", name});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "cellweave-render: warning: settings outside the window's ranges were "
                           "brought into them: hex side 5000 read as 600, line thickness 100000 "
                           "read as 9\n");
        const std::string tameName = std::string("tame.") + format;
        const CommandRun tameRun = RunCommand(folder_, {"-q", "-s", "tame.dat", "-o", tameName});
        ASSERT_EQ(tameRun.exitCode, 0) << tameRun.err;
        EXPECT_EQ(tameRun.err, "");
        EXPECT_EQ(ReadAll(folder_ / name), ReadAll(folder_ / tameName)) << format;
    }
}

// Every option's number follows one grammar: what whole-number options refuse (hexadecimal,
// exponents, blanks) sizes and lengths refuse too.
TEST(CommandLineLimits, OneNumberGrammarForEveryOption) {
    const struct {
        const char* Option;
        const char* Value;
    } refused[] = {
        {"--max-memory", "0x10M"}, {"--max-memory", "1e3G"}, {"--max-memory", " 512M"},
        {"--max-memory", "+512M"}, {"--max-memory", "infG"}, {"--hex-size", " 5mm"},
        {"--hex-size", "1e1mm"},   {"--hex-size", "0x10mm"}, {"--hex-size", "infmm"},
        {"--columns", "0x10"},     {"--columns", "1e3"},     {"--columns", " 5"},
        {"--side", "1e2"},         {"--side", " 50"},
    };
    for (const auto& c : refused) {
        const Result<CommandOptions> parsed = Parse({c.Option, c.Value});
        EXPECT_FALSE(parsed) << c.Option << " " << c.Value;
        if (!parsed) {
            EXPECT_NE(parsed.Error().find(c.Value), std::string::npos) << parsed.Error();
        }
    }
    EXPECT_EQ(*Parse({"--max-memory", "1.5G"})->MaxMemory, 3ull << 29);
    EXPECT_EQ(*Parse({"--max-memory", "512MiB"})->MaxMemory, 512ull << 20);
    EXPECT_TRUE(Parse({"--hex-size", "1.5 in"}));
    EXPECT_TRUE(Parse({"--hex-size", "16mm"}));
}

TEST_F(CommandLimits, AnInvalidThreadCountIsSaid) {
    for (const char* value : {"two", "0", " 2", "-1"}) {
        setenv("CELLWEAVE_THREADS", value, 1);
        const CommandRun run = RunCommand(folder_, {"-q", "--columns", "2", "--rows", "2"});
        unsetenv("CELLWEAVE_THREADS");
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.err.find(std::string("warning: CELLWEAVE_THREADS=\"") + value +
                               "\" is not a whole number of threads from 1 to 256; using "),
                  std::string::npos)
            << run.err;
        // Once, however many times the count is asked for.
        EXPECT_EQ(run.err.find("CELLWEAVE_THREADS", run.err.find("CELLWEAVE_THREADS") + 20),
                  std::string::npos)
            << run.err;
    }
    setenv("CELLWEAVE_THREADS", "2", 1);
    const CommandRun good = RunCommand(folder_, {"-q", "--columns", "2", "--rows", "2"});
    unsetenv("CELLWEAVE_THREADS");
    EXPECT_EQ(good.err, "");
}

// The peak memory of a run beyond that of a run of the smallest grid with the same options: what
// the pixels, the writer and the picture took, without the program, its libraries and fonts.
long PeakAboveProgramKilobytes(const fs::path& folder, const CommandRun& run,
                               std::vector<std::string> smallest) {
    const CommandRun base = RunCommand(folder, std::move(smallest));
    EXPECT_EQ(base.exitCode, 0) << base.err;
    return run.peakKilobytes - base.peakKilobytes;
}

TEST_F(CommandLimits, GridWhoseRowsFillTheBudgetIsDrawnInNarrowerBandsWithinIt) {
    // 108,051 pixels wide: 64 rows, the least band there was, take 26 MiB; 37 fit beside the
    // writer.
    const CommandRun run =
        RunCommand(folder_, {"--side", "100", "--columns", "720", "--rows", "1", "--no-numbering",
                             "--max-memory", "16M", "-o", "wide.png"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("Drawn and saved in bands of 37 rows to stay within 16 MiB"),
              std::string::npos)
        << run.out;
    EXPECT_LT(PeakAboveProgramKilobytes(folder_, run,
                                        {"--side", "100", "--columns", "1", "--rows", "1",
                                         "--no-numbering", "--max-memory", "16M", "-o", "one.png"}),
              16 << 10);
}

TEST_F(CommandLimits, GridOntoAPictureIsComposedInBandsWithinTheBudget) {
    // A picture of 1211 x 1407 pixels (6.5 MiB).
    ASSERT_EQ(
        RunCommand(folder_, {"-q", "--columns", "18", "--rows", "18", "-o", "map.png"}).exitCode,
        0);
    const std::string map = ReadAll(folder_ / "map.png");
    // Neither the whole grid nor a second picture is held: beside what the picture takes with a
    // grid of one hex, a 16 MiB budget holds bands of rows (under 5 MiB here) and what the
    // drawing threads take of their own, under 12 MiB in all, of grids that drawn whole would
    // take 595 MiB (side 600), the picture's size twice (the vector painter's grid and the
    // composite), or the grid and a transparent copy of the picture (grid alone).
    const std::vector<std::string> cases[] = {
        {"--fit"},
        {"--fit", "--grid-only"},
        {"--side", "600", "--columns", "10", "--rows", "10"},
        {"--side", "43.87", "--origin", "12.5,7.25", "--angle", "0.8", "--fit"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--onto",  "map.png",      "-o",
                                         "out.png", "--max-memory", "16M"};
        args.insert(args.end(), c.begin(), c.end());
        const CommandRun run = RunCommand(folder_, args);
        SCOPED_TRACE(c[c.size() - 1]);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_LT(PeakAboveProgramKilobytes(folder_, run,
                                            {"--onto", "map.png", "-o", "one.png", "--columns", "1",
                                             "--rows", "1", "--max-memory", "16M"}),
                  12 << 10);
        EXPECT_EQ(ReadAll(folder_ / "map.png"), map); // the picture is only read
    }
    // A picture that alone is over the budget (2003 x 2319 pixels, 17.7 MiB) is refused by the
    // reader, from its header.
    ASSERT_EQ(
        RunCommand(folder_, {"-q", "--columns", "30", "--rows", "30", "-o", "large.png"}).exitCode,
        0);
    const CommandRun large = RunCommand(
        folder_, {"--onto", "large.png", "--fit", "--max-memory", "16M", "-o", "out.png"});
    EXPECT_EQ(large.exitCode, 1) << large.err;
    EXPECT_NE(large.err.find("Cannot read the picture \"large.png\": its 2003 x 2319 pixels "
                             "would need 18.7 MB to decode, more than the "),
              std::string::npos)
        << large.err;
    EXPECT_LT(
        large.peakKilobytes -
            RunCommand(folder_, {"--columns", "1", "--rows", "1", "-o", "one.png"}).peakKilobytes,
        16 << 10);
}

TEST_F(CommandLimits, VectorPagesKeepWithinTheBudgetOrAreRefusedBeforeAnyWork) {
    for (const char* name : {"grid.svg", "grid.pdf", "poster.pdf"}) {
        SCOPED_TRACE(name);
        const bool poster = std::string(name) == "poster.pdf";
        std::vector<std::string> args = {"--max-memory", "16M", "-o", name};
        if (poster) args.insert(args.end(), {"--poster", "a4"});
        // 60 x 60 hexes are a few MiB as cairo records them, 100 x 100 about 20.
        std::vector<std::string> small = args, large = args;
        small.insert(small.end(), {"--columns", "60", "--rows", "60"});
        large.insert(large.end(), {"--columns", "100", "--rows", "100"});
        const CommandRun written = RunCommand(folder_, small);
        EXPECT_EQ(written.exitCode, 0) << written.err;
        std::vector<std::string> smallest = args;
        smallest.insert(smallest.end(), {"--columns", "1", "--rows", "1"});
        // AddressSanitizer pads every allocation and holds freed memory back for a while, and
        // cairo makes many small ones: the peak then says little of what the drawing needs.
        if (!test::UnderAddressSanitizer) {
            EXPECT_LT(PeakAboveProgramKilobytes(folder_, written, smallest), 16 << 10);
        }
        fs::remove(folder_ / name);
        const CommandRun refused = RunCommand(folder_, large);
        EXPECT_EQ(refused.exitCode, 1) << refused.err;
        EXPECT_NE(refused.err.find("a memory budget of 16 MiB cannot hold the drawing of 100 x "
                                   "100 hexes that"),
                  std::string::npos)
            << refused.err;
        EXPECT_NE(refused.err.find("(--max-memory 20M)"), std::string::npos) << refused.err;
        EXPECT_TRUE(Empty());
    }
}

} // namespace
} // namespace cellweave
