// SPDX-License-Identifier: MIT
#include "settings/SettingsCheck.h"

#include "common/Numbers.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsLines_p.h"
#include "settings/Windows1252_p.h"

#include <cctype>
#include <vector>

namespace cellweave {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// What ParseNumber reads, and nothing but blanks around it.
bool IsWholeNumber(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && IsBlank(text[at])) ++at;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
    int base = 10;
    if (at < text.size() && (text[at] == '$' || text[at] == '%')) base = text[at++] == '$' ? 16 : 2;
    const std::size_t digitsFrom = at;
    while (at < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        const bool digit = base == 16  ? std::isxdigit(c) != 0
                           : base == 2 ? (c == '0' || c == '1')
                                       : std::isdigit(c) != 0;
        if (!digit) break;
        ++at;
    }
    if (at == digitsFrom) return false;
    while (at < text.size() && IsBlank(text[at])) ++at;
    return at == text.size();
}

bool HasControlCharacter(std::string_view text) {
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\t') || byte == 0x7F) return true;
    }
    return false;
}

const char* Expectation(LineKind kind) {
    switch (kind) {
    case LineKind::Number:
        return "a number";
    case LineKind::Flag:
        return "a flag (1 or 0)";
    case LineKind::Orientation:
        return "the orientation (1 or 2)";
    case LineKind::Scheme:
        return "the numbering scheme (1 to 6)";
    case LineKind::Text:
        break;
    }
    return "a text without control characters";
}

bool Holds(LineKind kind, std::string_view text) {
    if (kind == LineKind::Text) return !HasControlCharacter(text);
    if (!IsWholeNumber(text)) return false;
    const std::int32_t value = ParseNumber(text);
    if (kind == LineKind::Orientation) return value == 1 || value == 2;
    if (kind == LineKind::Scheme) return value >= 1 && value <= 6;
    return true;
}

// The line as it can be shown on one line of a terminal.
std::string Quoted(std::string_view text) {
    constexpr std::size_t Shown = 40;
    std::string bytes(text.substr(0, Shown));
    for (char& c : bytes) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) c = '?';
    }
    return "\"" + Windows1252ToUtf8(bytes) + (text.size() > Shown ? "...\"" : "\"");
}

} // namespace

std::optional<SettingsLineFault> FindFirstBadSettingsLine(std::string_view bytes) {
    const std::vector<std::string_view> lines = SplitSettingsLines(bytes);
    for (int index = 0; index < SettingsFileLines; ++index) {
        const std::string line = DecimalText(index + 1);
        if (index >= static_cast<int>(lines.size())) {
            return SettingsLineFault{index + 1, "line " + line +
                                                    " is missing (a settings file has " +
                                                    DecimalText(SettingsFileLines) + " lines)"};
        }
        const LineKind kind = SettingsLineKinds()[index];
        if (!Holds(kind, lines[index])) {
            return SettingsLineFault{index + 1, "line " + line + " should hold " +
                                                    Expectation(kind) + ", not " +
                                                    Quoted(lines[index])};
        }
    }
    return std::nullopt;
}

} // namespace cellweave
