// SPDX-License-Identifier: MIT
// Settings files as people edit them by hand, given to the command: what the window's Load reads
// is read the same way, each value read leniently said on standard error; only what is no
// settings file at all is refused.
#include "cli/SettingOverrides.h"
#include "cli/tests/CommandRun.h"
#include "settings/SettingsFile.h"
#include "settings/tests/SettingsLines.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace cellweave {
namespace {

class HandEditedSettings : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("cellweave-hand-edited-" + std::to_string(getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path folder_;
};

// Settings whose every value --show-settings shows, none at its default.
GridSettings ShownByHand() {
    GridSettings s;
    s.Orientation = Orientation::Horizontal;
    s.HexSide = 20, s.HexesPerRow = 3, s.HexesPerColumn = 2, s.LineThickness = 2;
    s.AntiAlias = false, s.IndentFirst = true, s.Sideless = true, s.StubSize = 15;
    s.CenterMarkers = true, s.MarkerStyle = MarkerStyle::Crosshairs;
    s.NumberingScheme = NumberingScheme::RowCommaColumn, s.NumbersAtBottom = true;
    s.FirstRow = "AB", s.FirstColumn = "05", s.NumberingGap = 1;
    s.Colors = {MakeColor(1, 2, 3), MakeColor(4, 5, 6, 7), MakeColor(8, 9, 10), Transparent,
                MakeColor(11, 12, 13)};
    s.NumberFont = {.Face = "DejaVu Sans", .Size = 9, .Style = Bold};
    return s;
}

// Every line of the command's standard error that names the file.
std::string Prefixed(const std::vector<std::string>& warnings) {
    std::string text;
    for (const std::string& warning : warnings)
        text += "cellweave-render: in.dat: " + warning + "\n";
    return text;
}

TEST_F(HandEditedSettings, AreReadAsTheWindowReadsThemOrRefusedWhenNoSettingsFileAtAll) {
    std::vector<std::string> twelve = DefaultSettingsLines();
    twelve[15] = "12x";
    twelve[14] = "1"; // sideless, so that the stub size of line 16 shows
    std::vector<std::string> cut = DefaultSettingsLines();
    cut.resize(30);
    const std::string full = JoinedLines(DefaultSettingsLines());
    std::vector<std::string> missing;
    for (int line = 31; line <= 38; ++line)
        missing.push_back("line " + std::to_string(line) + ": missing, read as " +
                          (line == 36 ? "\"\"" : "0"));
    std::vector<std::string> allMissing;
    for (int line = 1; line <= 38; ++line) {
        const bool text = line == 5 || line == 7 || line == 9 || line == 18 || line == 28 ||
                          line == 29 || line == 36;
        allMissing.push_back("line " + std::to_string(line) + ": missing, read as " +
                             (text ? "\"\"" : "0"));
    }
    const std::string shown = FormatSettingsInForce(ShownByHand());
    // As the window's Load reads the bytes, and as "Save" writes what --show-settings showed.
    const auto loaded = [](const std::string& bytes) {
        return FormatSettingsFile(ParseSettingsFile(bytes));
    };
    const std::string savedShown = FormatSettingsFile(MakeSettingsFile(ShownByHand()));
    const struct {
        const char* what;
        std::string bytes;
        int exitCode;
        std::string err;   // exactly
        std::string saved; // what --save-settings writes; none when refused
    } cases[] = {
        {"a number with a tail", JoinedLines(twelve), 0, Prefixed({"line 16: \"12x\" read as 12"}),
         loaded(JoinedLines(twelve))},
        {"cut after 30 lines", JoinedLines(cut), 0,
         Prefixed(missing) + "cellweave-render: That font is not present on the system (No font "
                             "face name was given)\n",
         loaded(JoinedLines(cut))},
        // Read, but a hex side of 0 is the renderer's to refuse, as it is the window's.
        {"empty", "", 1,
         Prefixed(allMissing) +
             "cellweave-render: Size in pixels of 1 hex side must be at least 1.\n",
         FormatSettingsFile(SettingsFile{})},
        {"a byte-order mark", "\xEF\xBB\xBF" + full, 0,
         Prefixed({"line 1: \"\xC3\xAF\xC2\xBB\xC2\xBF"
                   "1\" read as 0 (the file starts with a UTF-8 byte-order mark)"}),
         loaded("\xEF\xBB\xBF" + full)},
        {"a --show-settings text", shown, 0, "", savedShown},
        {"the same by hand, with comments, blanks and CR LF",
         "# my grid\r\n\r\n  side=99\r\n" + shown + "  # done\r\n", 0, "", savedShown},
        {"a --show-settings text with an unknown name", shown + "colour = red\n", 2,
         "cellweave-render: \"in.dat\" line 21: unknown setting \"colour\"\n", ""},
        {"a --show-settings text with a bad value", "# mine\nside = 700\n", 2,
         "cellweave-render: \"in.dat\" line 2: --side takes a number from 5 to 600, not "
         "\"700\"\n",
         ""},
        {"a password file",
         "root:x:0:0:root:/root:/bin/bash\nbin:x:2:2:bin:/bin:/usr/sbin/nologin\n", 2,
         "cellweave-render: \"in.dat\" is not a settings file: line 1 should hold the "
         "orientation (1 or 2), not \"root:x:0:0:root:/root:/bin/bash\"\n",
         ""},
        {"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), 2,
         "cellweave-render: \"in.dat\" is not a settings file: line 2 holds control characters, "
         "\"?\", as binary files do\n",
         ""},
        {"over 1 MiB", full + std::string(1 << 20, '\n'), 2,
         "cellweave-render: \"in.dat\" is not a settings file: it holds more than 1 MiB, where a "
         "settings file holds 38 short lines\n",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(folder_ / "copy.dat"), fs::remove(folder_ / "out.png");
        std::ofstream(folder_ / "in.dat", std::ios::binary) << c.bytes;
        const CommandRun run = RunCommand(
            folder_, {"-s", "in.dat", "--save-settings", "copy.dat", "-q", "-o", "out.png"});
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.err, c.err);
        if (c.saved.empty()) {
            EXPECT_FALSE(fs::exists(folder_ / "copy.dat"));
        } else {
            EXPECT_EQ(ReadAll(folder_ / "copy.dat"), c.saved);
        }
        EXPECT_EQ(fs::exists(folder_ / "out.png"), c.exitCode == 0);
    }
}

TEST_F(HandEditedSettings, StandardInputAndOutputCarryTheSettings) {
    std::vector<std::string> twelve = DefaultSettingsLines();
    twelve[5] = "12x";
    std::ofstream(folder_ / "in.dat", std::ios::binary) << JoinedLines(twelve);
    const CommandRun copied =
        RunCommand(folder_, {"-s", "-", "--save-settings", "-"}, StandardOutput::Pipe, 0, "in.dat");
    EXPECT_EQ(copied.exitCode, 0);
    EXPECT_EQ(copied.err, "cellweave-render: standard input: line 6: \"12x\" read as 12\n");
    EXPECT_EQ(copied.out, FormatSettingsFile(ParseSettingsFile(JoinedLines(twelve))));

    // With an image as well, standard output still holds the settings file alone.
    const CommandRun withImage =
        RunCommand(folder_, {"--save-settings", "-", "--columns", "2", "-o", "g.png"});
    EXPECT_EQ(withImage.exitCode, 0) << withImage.err;
    GridSettings two;
    two.HexesPerRow = 2;
    EXPECT_EQ(withImage.out, FormatSettingsFile(MakeSettingsFile(two)));
    EXPECT_TRUE(fs::exists(folder_ / "g.png"));

    // What --show-settings prints comes back unchanged through standard input.
    std::ofstream(folder_ / "shown.txt") << FormatSettingsInForce(ShownByHand());
    const CommandRun shown =
        RunCommand(folder_, {"-s", "-", "--show-settings"}, StandardOutput::File, 0, "shown.txt");
    EXPECT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_EQ(shown.out, FormatSettingsInForce(ShownByHand()));
}

} // namespace
} // namespace cellweave
