// SPDX-License-Identifier: MIT
#include "settings/SettingsCheck.h"

#include "common/Numbers.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsLines_p.h"
#include "settings/Windows1252_p.h"

#include <cctype>
#include <optional>
#include <utility>
#include <vector>

namespace cellweave {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Where the number ParseNumber reads ends, or nothing when the text holds no digits where a
// number would start.
std::optional<std::size_t> NumberEnd(std::string_view text) {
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
    if (at == digitsFrom) return std::nullopt;
    return at;
}

// What ParseNumber reads, and nothing but blanks around it.
bool IsWholeNumber(std::string_view text) {
    std::optional<std::size_t> at = NumberEnd(text);
    if (!at) return false;
    while (*at < text.size() && IsBlank(text[*at])) ++*at;
    return *at == text.size();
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

Result<LenientSettings> ReadSettingsLeniently(std::string_view bytes) {
    const auto refuse = [](std::string reason) {
        return Result<LenientSettings>::Failure(std::move(reason));
    };
    if (bytes.size() > MaxSettingsSourceBytes) {
        return refuse("it holds more than " + DecimalText(MaxSettingsSourceBytes >> 20) +
                      " MiB, where a settings file holds " + DecimalText(SettingsFileLines) +
                      " short lines");
    }
    if (const std::optional<std::string> refusal = LoadingRefusal(bytes)) return refuse(*refusal);

    const std::vector<std::string_view> lines = SplitSettingsLines(bytes);
    const std::vector<LineKind>& kinds = SettingsLineKinds();
    int numberLines = 0;
    int withoutNumber = 0;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        if (HasControlCharacter(lines[index])) {
            return refuse("line " + DecimalText(index + 1) + " holds control characters, " +
                          Quoted(lines[index]) + ", as binary files do");
        }
        if (kinds[index] == LineKind::Text) continue;
        ++numberLines;
        withoutNumber += !NumberEnd(lines[index]);
    }
    // Words where the numbers belong, beginning with the first line: a text of some other kind.
    if (!lines.empty() && !NumberEnd(lines[0]) && 2 * withoutNumber > numberLines) {
        const std::optional<SettingsLineFault> fault = FindFirstBadSettingsLine(bytes);
        return refuse(fault ? fault->Problem : "line 1 holds no number");
    }

    LenientSettings read{.File = ParseSettingsFile(bytes), .Warnings = {}};
    for (std::size_t index = 0; index < kinds.size(); ++index) {
        const std::string line = "line " + DecimalText(index + 1) + ": ";
        const bool text = kinds[index] == LineKind::Text;
        if (index >= lines.size()) {
            read.Warnings.push_back(line + "missing, read as " + (text ? "\"\"" : "0"));
            continue;
        }
        if (text || IsWholeNumber(lines[index])) continue;
        const std::int32_t number = ParseNumber(lines[index]);
        const std::int32_t value = kinds[index] == LineKind::Flag ? number != 0 : number;
        std::string warning = line + Quoted(lines[index]) + " read as " + DecimalText(value);
        if (index == 0 && bytes.starts_with("\xEF\xBB\xBF"))
            warning += " (the file starts with a UTF-8 byte-order mark)";
        read.Warnings.push_back(std::move(warning));
    }
    return read;
}

} // namespace cellweave
