// SPDX-License-Identifier: MIT
#include "settings/SettingsCheck.h"
#include "settings/SettingsFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cellweave {
namespace {

std::vector<std::string> DefaultLines() {
    const std::string bytes = FormatSettingsFile(MakeSettingsFile(DefaultSettings));
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; (end = bytes.find("\r\n", start)) != std::string::npos;
         start = end + 2)
        lines.push_back(bytes.substr(start, end - start));
    return lines;
}

std::string Joined(const std::vector<std::string>& lines, const char* end = "\r\n") {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + end;
    return bytes;
}

// The default file with one line replaced.
std::string WithLine(int line, const std::string& text) {
    std::vector<std::string> lines = DefaultLines();
    lines[line - 1] = text;
    return Joined(lines);
}

TEST(SettingsCheck, FilesAsSaveWritesThemOrAsPeopleEditThemPass) {
    std::vector<std::string> longer = DefaultLines();
    longer.push_back("anything at all past the last line");
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"defaults", WithLine(1, "1")},
        {"line feeds only", Joined(DefaultLines(), "\n")},
        {"no end after the last line",
         Joined(DefaultLines()).substr(0, Joined(DefaultLines()).size() - 2)},
        {"lines past 38", Joined(longer)},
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
        EXPECT_EQ(FindFirstBadSettingsLine(c.bytes), std::nullopt) << c.what;
    }
}

TEST(SettingsCheck, NamesTheFirstLineThatDoesNotHoldItsKind) {
    const std::string passwd = "root:x:0:0:root:/root:/bin/bash\n"
                               "daemon:x:1:1:daemon:/usr/sbin:/usr/sbin/nologin\n";
    std::vector<std::string> twoFaults = DefaultLines();
    twoFaults[11] = "x";
    twoFaults[16] = "thick";
    std::vector<std::string> cut = DefaultLines();
    cut.resize(30);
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
        {"the earlier of two", Joined(twoFaults), 12,
         "line 12 should hold a flag (1 or 0), not \"x\""},
        {"long line cut short", WithLine(37, std::string(50, '7') + "pt"), 37,
         "line 37 should hold a number, not \"7777777777777777777777777777777777777777...\""},
        {"empty file", "", 1, "line 1 is missing (a settings file has 38 lines)"},
        {"cut after line 30", Joined(cut), 31, "line 31 is missing (a settings file has 38 lines)"},
    };
    for (const auto& c : cases) {
        const std::optional<SettingsLineFault> fault = FindFirstBadSettingsLine(c.bytes);
        ASSERT_TRUE(fault.has_value()) << c.what;
        EXPECT_EQ(fault->Line, c.line) << c.what;
        EXPECT_EQ(fault->Problem, c.problem) << c.what;
    }
}

} // namespace
} // namespace cellweave
