// SPDX-License-Identifier: MIT
#include "settings/SettingsCheck.h"
#include "settings/SettingsFile.h"
#include "settings/tests/SettingsLines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cellweave {
namespace {

// The default file with one line replaced.
std::string WithLine(int line, const std::string& text) {
    std::vector<std::string> lines = DefaultSettingsLines();
    lines[line - 1] = text;
    return JoinedLines(lines);
}

TEST(SettingsCheck, FilesAsSaveWritesThemOrAsPeopleEditThemPass) {
    // This adds a 39th line, which the check must ignore because it looks at the first 38 lines
    // only.
    std::vector<std::string> longer = DefaultSettingsLines();
    longer.push_back("anything at all past the last line");
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"defaults", WithLine(1, "1")},
        {"line feeds only", JoinedLines(DefaultSettingsLines(), "\n")},
        {"no end after the last line",
         JoinedLines(DefaultSettingsLines())
             .substr(0, JoinedLines(DefaultSettingsLines()).size() - 2)},
        {"lines past 38", JoinedLines(longer)},
        {"blanks around a number", WithLine(4, " \t44 ")},
        {"sign and hexadecimal", WithLine(31, "-$1000000")},
        {"binary", WithLine(6, "%1010")},
        {"a flag of 2 counts as set", WithLine(10, "2")},
        {"horizontal", WithLine(1, "2")},
        {"scheme 6", WithLine(20, "6")},
        {"empty text", WithLine(28, "")},
        {"small letters and Windows-1252", WithLine(36, "Caf\xe9 sans")},
    };
    for (const auto& c : cases) {
        // No value means no fault, so a failure here prints the fault that was found next to the
        // name of the case.
        EXPECT_EQ(FindFirstBadSettingsLine(c.bytes), std::nullopt) << c.what;
    }
}

TEST(SettingsCheck, NamesTheFirstLineThatDoesNotHoldItsKind) {
    const std::string passwd = "root:x:0:0:root:/root:/bin/bash\n"
                               "daemon:x:1:1:daemon:/usr/sbin:/usr/sbin/nologin\n";
    std::vector<std::string> twoFaults = DefaultSettingsLines();
    twoFaults[11] = "x";
    twoFaults[16] = "thick";
    std::vector<std::string> cut = DefaultSettingsLines();
    cut.resize(30);
    // A text with a NUL in it needs its length given, as in std::string("A\0B", 3); built from the
    // literal alone it would end after the A and pass as a good text. The message shows the
    // control character as a question mark.
    const struct {
        const char* what;
        std::string bytes;
        int line;
        const char* problem;
    } cases[] = {
        {"password file", passwd, 1,
         "line 1 should hold the orientation (1 or 2), not \"root:x:0:0:root:/root:/bin/bash\""},
        {"orientation 3", WithLine(1, "3"), 1,
         "line 1 should hold the orientation (1 or 2), not \"3\""},
        {"word in a flag", WithLine(2, "yes"), 2,
         "line 2 should hold a flag (1 or 0), not \"yes\""},
        {"number with a tail", WithLine(4, "12x"), 4, "line 4 should hold a number, not \"12x\""},
        {"empty number line", WithLine(8, ""), 8, "line 8 should hold a number, not \"\""},
        {"sign alone", WithLine(16, "-"), 16, "line 16 should hold a number, not \"-\""},
        {"scheme 0", WithLine(20, "0"), 20,
         "line 20 should hold the numbering scheme (1 to 6), not \"0\""},
        {"scheme 7", WithLine(20, "7"), 20,
         "line 20 should hold the numbering scheme (1 to 6), not \"7\""},
        {"control character in a text", WithLine(28, std::string("A\0B", 3)), 28,
         "line 28 should hold a text without control characters, not \"A?B\""},
        {"the earlier of two", JoinedLines(twoFaults), 12,
         "line 12 should hold a flag (1 or 0), not \"x\""},
        {"long line cut short", WithLine(37, std::string(50, '7') + "pt"), 37,
         "line 37 should hold a number, not \"7777777777777777777777777777777777777777...\""},
        {"empty file", "", 1, "line 1 is missing (a settings file has 38 lines)"},
        {"cut after line 30", JoinedLines(cut), 31,
         "line 31 is missing (a settings file has 38 lines)"},
    };
    for (const auto& c : cases) {
        const std::optional<SettingsLineFault> fault = FindFirstBadSettingsLine(c.bytes);
        // This must stop the test when there is no fault, because the next lines read through the
        // optional.
        ASSERT_TRUE(fault.has_value()) << c.what;
        EXPECT_EQ(fault->Line, c.line) << c.what;
        EXPECT_EQ(fault->Problem, c.problem) << c.what;
    }
}

TEST(SettingsCheck, LenientReadingSaysWhatLoadingReadLenientlyLineByLine) {
    std::vector<std::string> cut = DefaultSettingsLines();
    cut.resize(30);
    std::vector<std::string> wordFirst = DefaultSettingsLines(); // a word on line 1 only
    wordFirst[0] = "flat";
    // A flag is reported by its meaning, not its number: "2x" is read as 1. The three bytes of the
    // byte-order mark are quoted as the Windows-1252 characters they stand for, turned into UTF-8,
    // so EF BB BF appears as C3 AF, C2 BB, C2 BF. The literal is split before the 1 because a
    // hexadecimal escape would otherwise take that digit in.
    const struct {
        const char* what;
        std::string bytes;
        std::vector<std::string> warnings;
    } cases[] = {
        {"as saved", JoinedLines(DefaultSettingsLines()), {}},
        {"blanks, sign, hexadecimal, a flag of 2", WithLine(31, " -$1000000\t"), {}},
        {"number with a tail", WithLine(16, "12x"), {"line 16: \"12x\" read as 12"}},
        {"flag with a tail reads as set", WithLine(10, "2x"), {"line 10: \"2x\" read as 1"}},
        {"word in a flag", WithLine(11, "yes"), {"line 11: \"yes\" read as 0"}},
        {"colour with a tail", WithLine(33, "-1;"), {"line 33: \"-1;\" read as -1"}},
        {"empty number line", WithLine(8, ""), {"line 8: \"\" read as 0"}},
        {"a word on line 1 alone", JoinedLines(wordFirst), {"line 1: \"flat\" read as 0"}},
        {"texts are taken as they stand", WithLine(28, "a b"), {}},
        {"byte-order mark",
         "\xEF\xBB\xBF" + JoinedLines(DefaultSettingsLines()),
         {"line 1: \"\xC3\xAF\xC2\xBB\xC2\xBF"
          "1\" read as 0 (the file starts with a UTF-8 "
          "byte-order mark)"}},
        {"cut after line 30",
         JoinedLines(cut),
         {"line 31: missing, read as 0", "line 32: missing, read as 0",
          "line 33: missing, read as 0", "line 34: missing, read as 0",
          "line 35: missing, read as 0", "line 36: missing, read as \"\"",
          "line 37: missing, read as 0", "line 38: missing, read as 0"}},
    };
    for (const auto& c : cases) {
        const Result<LenientSettings> read = ReadSettingsLeniently(c.bytes);
        ASSERT_TRUE(read) << c.what << ": " << read.Error();
        EXPECT_EQ(read->Warnings, c.warnings) << c.what;
        // Lenient reading may add warnings but must not give other values than plain parsing, or
        // the two ways of reading one file would disagree.
        EXPECT_EQ(read->File, ParseSettingsFile(c.bytes)) << c.what; // as the window loads it
    }
    // Empty input is not refused: each of the 38 lines is reported missing, and the result equals
    // a SettingsFile that was never filled in.
    const Result<LenientSettings> empty = ReadSettingsLeniently("");
    ASSERT_TRUE(empty) << empty.Error();
    EXPECT_EQ(empty->Warnings.size(), 38u);
    EXPECT_EQ(empty->File, SettingsFile{});
}

TEST(SettingsCheck, LenientReadingRefusesOnlyWhatIsNoSettingsFileAtAll) {
    const std::string passwd = "root:x:0:0:root:/root:/bin/bash\n"
                               "daemon:x:1:1:daemon:/usr/sbin:/usr/sbin/nologin\n"
                               "bin:x:2:2:bin:/bin:/usr/sbin/nologin\n";
    std::vector<std::string> words = DefaultSettingsLines(); // line 1 and 16 of the 31 number lines
    words[0] = "one";
    for (int line : {2, 3, 4, 6, 8, 10, 11, 12, 13, 14, 15, 16, 17, 19, 20}) words[line - 1] = "w";
    const std::string full = JoinedLines(DefaultSettingsLines());
    const struct {
        const char* what;
        std::string bytes;
        const char* reason; // nullptr: read
    } cases[] = {
        {"password file", passwd,
         "line 1 should hold the orientation (1 or 2), not \"root:x:0:0:root:/root:/bin/bash\""},
        {"a word on line 1 and on most number lines", JoinedLines(words),
         "line 1 should hold the orientation (1 or 2), not \"one\""},
        {"a word on line 1 and on half the number lines",
         [&] {
             std::vector<std::string> half = words;
             half[19] = "1"; // 15 of 31 without a number
             return JoinedLines(half);
         }(),
         nullptr},
        {"control character in a text", WithLine(28, std::string("A\0B", 3)),
         "line 28 holds control characters, \"A?B\", as binary files do"},
        {"a picture's first bytes", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16),
         "line 2 holds control characters, \"?\", as binary files do"},
        {"binary past the 38 lines is never read", full + std::string("\0\x01", 2), nullptr},
        {"exactly the limit", full + std::string((1 << 20) - full.size(), '\n'), nullptr},
        {"past the limit", full + std::string((1 << 20) - full.size() + 1, '\n'),
         "it holds more than 1 MiB, where a settings file holds 38 short lines"},
        {"what loading refuses", std::string(70000, '7'), "no 38 lines in its first 65536 bytes"},
        {"lines that begin only past what loading reads", std::string(65537, 'x') + full,
         "no 38 lines in its first 65536 bytes"},
    };
    for (const auto& c : cases) {
        const Result<LenientSettings> read = ReadSettingsLeniently(c.bytes);
        // A null reason marks input that must be read; otherwise the exact text is compared, so
        // the test also fixes which refusal wins when several could apply.
        if (c.reason == nullptr) {
            EXPECT_TRUE(read) << c.what << ": " << read.Error();
        } else {
            ASSERT_FALSE(read) << c.what;
            EXPECT_EQ(read.Error(), c.reason) << c.what;
        }
    }
}

} // namespace
} // namespace cellweave
