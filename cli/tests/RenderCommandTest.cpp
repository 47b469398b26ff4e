#include "settings/SettingsFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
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

// Runs the built command in a folder of its own, with standard output and error in files.
CommandRun RunCommand(const fs::path& folder, std::vector<std::string> args) {
    const fs::path out = folder / ".stdout", err = folder / ".stderr";
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(folder.c_str()) != 0) _exit(120);
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(o, 1), dup2(e, 2);
        std::vector<char*> argv{const_cast<char*>(CELLWEAVE_RENDER_COMMAND)};
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(121);
    }
    int status = 0;
    waitpid(child, &status, 0);
    CommandRun run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = ReadAll(out);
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
    GridSettings settings;
    settings.Orientation = Orientation::Horizontal;
    settings.HexesPerRow = 3;
    settings.HexesPerColumn = 2;
    WriteSettings("mine.dat", settings);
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
    GridSettings huge;
    huge.HexSide = 600;
    huge.HexesPerRow = huge.HexesPerColumn = 1000;
    WriteSettings("huge.dat", huge);
    fs::create_directory(folder_ / "taken");
    const struct {
        std::vector<std::string> args;
        int exitCode;
        const char* inErr;
    } cases[] = {
        {{"--settings", "missing.dat"}, 2, "missing.dat"},
        {{"--settings", "huge.dat"}, 1, "Image is too large!"},
        {{"--output", "taken"}, 1, "taken"},
        {{"--output", "no/such/folder/grid.png"}, 1, "no/such/folder"},
        {{"--bogus"}, 2, "unknown argument \"--bogus\""},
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

TEST_F(RenderCommand, HelpPrintsUsage) {
    const CommandRun run = RunCommand(folder_, {"--help"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.out.find("Usage: cellweave-render"), std::string::npos);
    EXPECT_TRUE(Files().empty());
}

} // namespace
} // namespace cellweave
