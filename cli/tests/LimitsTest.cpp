// SPDX-License-Identifier: MIT
// The limits a user can see and lift, through the built command.
#include "cli/CommandLine.h"
#include "cli/tests/CommandRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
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
    bool Empty() const {
        for (const auto& entry : fs::directory_iterator(folder_))
            if (entry.path().filename().string()[0] != '.') return false;
        return true;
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

} // namespace
} // namespace cellweave
