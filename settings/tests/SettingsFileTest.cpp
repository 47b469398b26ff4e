// SPDX-License-Identifier: MIT
#include "settings/SettingsFile.h"
#include "render/tests/SampleSettings.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace cellweave {
namespace {

const std::string CustomFileBytes = "2\r\n"   // 1 Orientation: Horizontal
                                    "0\r\n"   // 2 VerticalOption
                                    "1\r\n"   // 3 HorizontalOption
                                    "120\r\n" // 4 HexSide
                                    "120\r\n" // 5 its spin box text
                                    "33\r\n"  // 6 HexesPerRow
                                    "33\r\n"
                                    "7\r\n" // 8 HexesPerColumn
                                    "7\r\n"
                                    "0\r\n"  // 10 AntiAlias
                                    "1\r\n"  // 11 IndentFirst
                                    "1\r\n"  // 12 CenterMarkers
                                    "0\r\n"  // 13 DotsOption
                                    "1\r\n"  // 14 CrosshairsOption
                                    "1\r\n"  // 15 Sideless
                                    "15\r\n" // 16 StubSize
                                    "3\r\n"  // 17 LineThickness
                                    "3\r\n"
                                    "1\r\n" // 19 Numbering
                                    "4\r\n" // 20 NumberingScheme
                                    "0\r\n"
                                    "0\r\n"
                                    "0\r\n"
                                    "1\r\n" // 24 option 4
                                    "0\r\n"
                                    "0\r\n"
                                    "1\r\n"  // 27 NumbersAtBottom
                                    "A\r\n"  // 28 FirstRow
                                    "05\r\n" // 29 FirstColumn
                                    "2\r\n"  // 30 NumberingGap
                                    "-1\r\n" // 31 opaque white
                                    "-65536\r\n"
                                    "-11127790\r\n"
                                    "0\r\n" // 34 Transparent
                                    "-2144181048\r\n"
                                    "Liberation Sans Narrow\r\n"
                                    "11\r\n"
                                    "768\r\n"; // Bold | Italic

std::vector<std::string> Lines(const std::string& crlfBytes) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < crlfBytes.size();) {
        const std::size_t end = crlfBytes.find("\r\n", start);
        lines.push_back(crlfBytes.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

std::string Join(const std::vector<std::string>& lines, const std::string& end) {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + end;
    return bytes;
}

// The custom file with some lines (numbered from 1) replaced.
std::string CustomWith(const std::vector<std::pair<int, std::string>>& changes) {
    std::vector<std::string> lines = Lines(CustomFileBytes);
    for (const auto& [line, text] : changes) lines[line - 1] = text;
    return Join(lines, "\r\n");
}

TEST(SettingsFile, CustomSettingsGiveTheirLinesAndComeBack) {
    const SettingsFile file = MakeSettingsFile(CustomSettings());
    EXPECT_EQ(FormatSettingsFile(file), CustomFileBytes);
    EXPECT_EQ(ParseSettingsFile(CustomFileBytes), file);
}

TEST(SettingsFile, RenderingAfterLoadSeesTheSettingsThatWereSaved) {
    for (const GridSettings& settings : {DefaultSettings, CustomSettings()}) {
        const SettingsFile loaded =
            ParseSettingsFile(FormatSettingsFile(MakeSettingsFile(settings)));
        EXPECT_EQ(DeriveGridSettings(loaded), settings);
    }
}

TEST(SettingsFile, ReadsTolerantlyAsLoadingDoes) {
    const SettingsFile custom = MakeSettingsFile(CustomSettings());
    const std::vector<std::string> lines = Lines(CustomFileBytes);
    ASSERT_EQ(lines.size(), 38u);
    std::string mixedEnds;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        static const char* const Ends[] = {"\r\n", "\n", "\r"};
        mixedEnds += lines[i] + Ends[i % 3];
    }

    struct Case {
        const char* name;
        std::string bytes;
        std::function<void(SettingsFile&)> change; // from the custom file's content
        bool writtenBackAsRead;
    };
    const auto same = [](SettingsFile&) {};
    const auto withoutLastByte = [](std::string bytes) {
        bytes.pop_back();
        return bytes;
    };
    const Case cases[] = {
        {"CR LF as written", CustomFileBytes, same, true},
        {"LF only", Join(lines, "\n"), same, false},
        {"CR only", Join(lines, "\r"), same, false},
        {"mixed line ends", mixedEnds, same, false},
        {"no end after the last line", CustomFileBytes.substr(0, CustomFileBytes.size() - 2), same,
         false},
        {"LF only, no end after the last line", withoutLastByte(Join(lines, "\n")), same, false},
        {"lines past 38 ignored", CustomFileBytes + "99\r\nmore\r\n" + std::string(100000, 'z'),
         same, false},
        {"cut after line 30",
         Join(std::vector<std::string>(lines.begin(), lines.begin() + 30), "\r\n"),
         [](SettingsFile& f) {
             f.Stored.Colors = {Transparent, Transparent, Transparent, Transparent, Transparent};
             f.Stored.NumberFont = {"", 0, 0};
         },
         false},
        {"number followed by other characters", CustomWith({{4, "12x"}, {5, "12x"}}),
         [](SettingsFile& f) {
             f.Stored.HexSide = 12;
             f.Controls.HexSideSpinText = "12x"; // a text line is taken as it stands
         },
         false},
        {"empty and wordy number lines", CustomWith({{6, ""}, {17, "thick"}, {31, " -1 "}}),
         [](SettingsFile& f) {
             f.Stored.HexesPerRow = 0;
             f.Stored.LineThickness = 0;
         },
         false},
        {"hexadecimal and binary numbers", CustomWith({{30, "$10"}, {37, "%1011"}}),
         [](SettingsFile& f) {
             f.Stored.NumberingGap = 16;
             f.Stored.NumberFont.Size = 11;
         },
         false},
        {"stored values disagreeing with their controls",
         CustomWith({{1, "2"}, {2, "1"}, {3, "0"}, {4, "50"}, {5, "44"}, {20, "6"}, {28, "b"}}),
         [](SettingsFile& f) {
             f.Controls.VerticalOption = true;
             f.Controls.HorizontalOption = false;
             f.Stored.HexSide = 50;
             f.Controls.HexSideSpinText = "44";
             f.Stored.NumberingScheme = NumberingScheme::RowCommaColumn;
             f.Stored.FirstRow = "b";
         },
         true},
        {"empty file", "", [](SettingsFile& f) { f = SettingsFile{}; }, false},
    };
    for (const Case& c : cases) {
        SettingsFile expected = custom;
        c.change(expected);
        const SettingsFile read = ParseSettingsFile(c.bytes);
        EXPECT_EQ(read, expected) << c.name;
        if (c.writtenBackAsRead) {
            EXPECT_EQ(FormatSettingsFile(read), c.bytes) << c.name;
        }
    }
}

TEST(SettingsFile, RenderingFollowsStoredValuesAndControlStatesEachWhereTheyCount) {
    // Lines 1 and 4 say Horizontal and 50 while the option lines and the spin box text still
    // show Vertical and 44.
    const SettingsFile file =
        ParseSettingsFile(CustomWith({{1, "2"}, {2, "1"}, {3, "0"}, {4, "50"}, {5, "44"}}));
    const GridSettings derived = DeriveGridSettings(file);
    EXPECT_EQ(derived.Orientation, Orientation::Horizontal);
    EXPECT_EQ(derived.HexSide, 50);
    EXPECT_TRUE(file.Controls.VerticalOption);
    EXPECT_FALSE(file.Controls.HorizontalOption);

    struct Case {
        const char* dots;
        const char* crosshairs;
        MarkerStyle expected;
    };
    const Case markerCases[] = {
        {"1", "0", MarkerStyle::Dots},
        {"0", "1", MarkerStyle::Crosshairs},
        {"1", "1", MarkerStyle::Dots},
        {"0", "0", MarkerStyle::Crosshairs},
    };
    for (const Case& c : markerCases) {
        const GridSettings s =
            DeriveGridSettings(ParseSettingsFile(CustomWith({{13, c.dots}, {14, c.crosshairs}})));
        EXPECT_EQ(s.MarkerStyle, c.expected) << "lines 13/14 " << c.dots << "/" << c.crosshairs;
    }

    // The gap the renderer reads is the decimal text of line 30 parsed back.
    for (const std::int32_t gap : {0, 7, -3, 2147483647}) {
        const GridSettings s =
            DeriveGridSettings(ParseSettingsFile(CustomWith({{30, std::to_string(gap)}})));
        EXPECT_EQ(s.NumberingGap, gap);
    }
}

TEST(SettingsFile, AnyFlagLineOtherThanZeroCountsAsSet) {
    struct Case {
        const char* line;
        bool set;
    };
    const Case cases[] = {
        {"1", true},  {"0", false},  {"", false},   {"2", true},   {" 1", true},  {"-1", true},
        {"1x", true}, {"x1", false}, {"00", false}, {"$0", false}, {"%10", true}, {"yes", false},
    };
    for (const Case& c : cases) {
        // Line 12 is CenterMarkersCheck, line 22 NumberingSchemeOption2.
        const SettingsFile file = ParseSettingsFile(CustomWith({{12, c.line}, {22, c.line}}));
        EXPECT_EQ(file.Controls.CenterMarkersCheck, c.set) << "\"" << c.line << "\"";
        EXPECT_EQ(file.Controls.NumberingSchemeOptions[1], c.set) << "\"" << c.line << "\"";
        EXPECT_EQ(Lines(FormatSettingsFile(file))[11], c.set ? "1" : "0") << "\"" << c.line << "\"";
    }
}

TEST(SettingsFile, TextsAreStoredAsWindows1252AndLineBreaksInThemCannotSplitTheFile) {
    SettingsFile file = MakeSettingsFile(DefaultSettings);
    file.Stored.NumberFont.Face = "Univers Condens\u00e9 \u20ac";
    file.Stored.FirstRow = "\u65e5";
    file.Stored.FirstColumn = "1\r\n2";
    const std::vector<std::string> lines = Lines(FormatSettingsFile(file));
    ASSERT_EQ(lines.size(), 38u);
    EXPECT_EQ(lines[35], "Univers Condens\xe9 \x80");
    EXPECT_EQ(lines[27], "?");
    EXPECT_EQ(lines[28], "1??2");
    EXPECT_EQ(ParseSettingsFile(FormatSettingsFile(file)).Stored.NumberFont.Face,
              "Univers Condens\u00e9 \u20ac");
}

TEST(SettingsFile, ReadingAnyBytesGivesAFileThatWritesAndReadsBackUnchanged) {
    // A small fuzz run with a fixed seed: lines of random bytes, weighted towards line ends,
    // digits and signs, so that numbers, flags and texts of every kind turn up.
    std::mt19937 random(20240611);
    const std::string alphabet = "\r\n\r\n0123456789-+$% \tx\x80\x81\xe9\xff";
    for (int round = 0; round < 2000; ++round) {
        std::string bytes(random() % 300, '\0');
        for (char& c : bytes) {
            c = random() % 4 == 0 ? static_cast<char>(random() % 256)
                                  : alphabet[random() % alphabet.size()];
        }
        const SettingsFile read = ParseSettingsFile(bytes);
        const std::string written = FormatSettingsFile(read);
        ASSERT_EQ(Lines(written).size(), 38u) << "round " << round;
        ASSERT_EQ(ParseSettingsFile(written), read) << "round " << round;
        ASSERT_EQ(FormatSettingsFile(ParseSettingsFile(written)), written) << "round " << round;
    }
}

} // namespace
} // namespace cellweave
