// SPDX-License-Identifier: MIT
#include "cli/OptionValues.h"

#include "common/ColorNames.h"

#include "common/Numbers.h"
#include "common/PlainDecimal.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <sstream>
#include <utility>
#include <vector>

namespace cellweave {
namespace {

// In ImageFormat's order.
const char* const FormatNames[] = {"png", "bmp", "svg", "pdf", "geojson", "gpkg", "tmx", "jpg"};

// Index = the scheme's value; 0 is numbering off.
const char* const SchemeNames[] = {
    "off",          "columns-digits", "rows-digits", "columns-letters",
    "rows-letters", "column-row",     "row-column"};

bool SameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

template <class T>
Result<T> Refuse(const std::string& name, const std::string& takes, const char* text) {
    return Result<T>::Failure(name + " takes " + takes + ", not \"" + text + "\"");
}

// Two hexadecimal digits at text[at], or -1.
int HexByte(const char* text, int at) {
    unsigned value = 0;
    for (int i = at; i < at + 2; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!std::isxdigit(c)) return -1;
        value = value * 16 +
                static_cast<unsigned>(std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10);
    }
    return static_cast<int>(value);
}

template <class T> struct Choice {
    const char* Name;
    T Value;
};

const Choice<Orientation> Orientations[] = {{"flat", Orientation::Vertical},
                                            {"pointy", Orientation::Horizontal}};
const Choice<MarkerStyle> MarkerStyles[] = {{"dots", MarkerStyle::Dots},
                                            {"crosshairs", MarkerStyle::Crosshairs}};

template <class T, std::size_t N>
Result<T> ParseChoice(const std::string& name, const char* text, const Choice<T> (&choices)[N],
                      const std::string& takes) {
    for (const Choice<T>& choice : choices)
        if (SameLetters(text, choice.Name)) return choice.Value;
    return Refuse<T>(name, takes, text);
}

template <class T, std::size_t N> const char* ChoiceName(T value, const Choice<T> (&choices)[N]) {
    for (const Choice<T>& choice : choices)
        if (choice.Value == value) return choice.Name;
    return choices[N - 1].Name; // the renderer takes any other value as the last
}

// A settings file with such a byte in a line is no settings file to the command's reader, so a
// value that goes into one may not hold it.
bool HasControlCharacter(std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return true;
    }
    return false;
}

} // namespace

const char* FormatName(ImageFormat format) {
    return FormatNames[static_cast<int>(format)];
}

std::optional<ImageFormat> ImageFormatOfExtension(const std::string& lowerCaseExtension) {
    if (lowerCaseExtension == "jpeg") return ImageFormat::Jpeg;
    for (int i = 0; i < static_cast<int>(std::size(FormatNames)); ++i)
        if (lowerCaseExtension == FormatNames[i]) return static_cast<ImageFormat>(i);
    return std::nullopt;
}

Result<ImageFormat> ParseImageFormat(const std::string& name, const char* text) {
    for (int i = 0; i < static_cast<int>(std::size(FormatNames)); ++i)
        if (SameLetters(text, FormatNames[i])) return static_cast<ImageFormat>(i);
    if (SameLetters(text, "jpeg")) return ImageFormat::Jpeg;
    return Refuse<ImageFormat>(name, "png, bmp, jpg, svg, pdf, geojson, gpkg or tmx", text);
}

Result<std::int32_t> ParseWholeNumber(const std::string& name, const char* text, std::int64_t low,
                                      std::int64_t high) {
    const std::string takes =
        "a whole number from " + DecimalText(low) + " to " + DecimalText(high);
    const bool startsRight =
        std::isdigit(static_cast<unsigned char>(text[0])) ||
        ((text[0] == '-' || text[0] == '+') && std::isdigit(static_cast<unsigned char>(text[1])));
    if (!startsRight) return Refuse<std::int32_t>(name, takes, text);
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    if (*end != '\0' || errno != 0 || value < low || value > high)
        return Refuse<std::int32_t>(name, takes, text);
    return static_cast<std::int32_t>(value);
}

Result<double> ParseDecimal(const std::string& name, const char* text, double low, double high) {
    const std::string takes = "a number from " + DecimalText(static_cast<std::int64_t>(low)) +
                              " to " + DecimalText(static_cast<std::int64_t>(high));
    // Digits with an optional sign and decimal point: no blanks, hexadecimal or exponents.
    const std::string_view digits(text);
    if (PlainDecimalLength(digits, true) != digits.size() || digits.empty())
        return Refuse<double>(name, takes, text);
    const double value = std::strtod(text, nullptr);
    if (!(value >= low && value <= high)) return Refuse<double>(name, takes, text);
    return value;
}

Result<std::uint64_t> ParseMemorySize(const std::string& name, const char* text) {
    const std::string takes = "a size of at least 16M, such as 512M or 2G";
    // The number's grammar is every option's: "0x10M", "1e3G" and " 5G" are refused.
    const std::size_t length = PlainDecimalLength(text, false);
    if (length == 0) return Refuse<std::uint64_t>(name, takes, text);
    const double number = std::strtod(std::string(text, length).c_str(), nullptr);
    const char* end = text + length;
    std::string unit = end;
    for (char& ch : unit) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    double scale = 0;
    const std::pair<const char*, double> units[] = {{"", 1},       {"B", 1},      {"K", 0x1p10},
                                                    {"M", 0x1p20}, {"G", 0x1p30}, {"T", 0x1p40}};
    for (const auto& [letter, factor] : units) {
        const std::string base = letter;
        if (unit == base ||
            (!base.empty() && base != "B" && (unit == base + "B" || unit == base + "IB"))) {
            scale = factor;
        }
    }
    const double bytes = number * scale;
    if (scale == 0 || !(bytes >= 0x1p24) || bytes > 0x1p62)
        return Refuse<std::uint64_t>(name, takes, text);
    return static_cast<std::uint64_t>(bytes);
}

Result<std::uint64_t> ParsePixelLimit(const std::string& name, const char* text) {
    if (SameLetters(text, "none")) return std::uint64_t{0};
    const std::string_view digits(text);
    const bool allDigits = !digits.empty() && digits.size() <= 19 &&
                           std::all_of(digits.begin(), digits.end(), [](char c) {
                               return std::isdigit(static_cast<unsigned char>(c)) != 0;
                           });
    const std::uint64_t value = allDigits ? std::strtoull(text, nullptr, 10) : 0;
    if (value == 0) {
        return Refuse<std::uint64_t>(
            name, "a whole number of pixels from 1, such as 20000000000, or none", text);
    }
    return value;
}

bool IsOff(const char* text) {
    return SameLetters(text, "off");
}

Result<Orientation> ParseOrientation(const std::string& name, const char* text) {
    return ParseChoice(name, text, Orientations, "flat or pointy");
}

const char* OrientationName(Orientation orientation) {
    return ChoiceName(orientation, Orientations);
}

Result<MarkerStyle> ParseMarkerStyle(const std::string& name, const char* text) {
    return ParseChoice(name, text, MarkerStyles, "dots, crosshairs or off");
}

const char* MarkerStyleName(MarkerStyle style) {
    return ChoiceName(style, MarkerStyles);
}

Result<int> ParseNumberingChoice(const std::string& name, const char* text) {
    for (int scheme = 0; scheme <= 6; ++scheme) {
        if (SameLetters(text, SchemeNames[scheme]) ||
            std::strcmp(text, DecimalText(scheme).c_str()) == 0)
            return scheme;
    }
    return Refuse<int>(name,
                       "0 to 6 or off, columns-digits, rows-digits, columns-letters, rows-letters, "
                       "column-row, row-column",
                       text);
}

std::string NumberingSchemeName(NumberingScheme scheme) {
    const int value = static_cast<int>(scheme);
    // A settings file may hold any number here; the renderer then writes no labels.
    if (value < 1 || value > 6) return "scheme " + DecimalText(value);
    return SchemeNames[value];
}

Result<std::string> ParseFirstNumberText(const std::string& name, const char* text) {
    const unsigned char first = static_cast<unsigned char>(text[0]);
    if ((!std::isdigit(first) && !(first < 0x80 && std::isalpha(first))) ||
        HasControlCharacter(text)) {
        return Refuse<std::string>(name, "a number or letters such as 1, 05 or AA", text);
    }
    std::string value = text;
    for (char& c : value) {
        if (static_cast<unsigned char>(c) < 0x80)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return value;
}

Result<Color> ParseColor(const std::string& name, const char* text) {
    if (SameLetters(text, "transparent")) return Transparent;
    if (const std::optional<Color> named = NamedColor(text)) return *named;
    const std::size_t length = std::strlen(text);
    if (text[0] == '#' && length == 4) {
        // #RGB stands for #RRGGBB: each digit twice.
        const std::string doubled = {'#', text[1], text[1], text[2], text[2], text[3], text[3]};
        if (const Result<Color> color = ParseColor(name, doubled.c_str())) return color;
    }
    if (text[0] == '#' && (length == 7 || length == 9)) {
        const int red = HexByte(text, 1), green = HexByte(text, 3), blue = HexByte(text, 5);
        const int alpha = length == 9 ? HexByte(text, 7) : 255;
        if (red >= 0 && green >= 0 && blue >= 0 && alpha >= 0)
            return MakeColor(static_cast<unsigned>(red), static_cast<unsigned>(green),
                             static_cast<unsigned>(blue), static_cast<unsigned>(alpha));
    }
    return Refuse<Color>(name, "a colour name such as red, #RGB, #RRGGBB, #RRGGBBAA or transparent",
                         text);
}

std::string ColorText(Color color) {
    if (color == Transparent) return "transparent";
    char text[10];
    if (AlphaOf(color) == 255) {
        std::snprintf(text, sizeof text, "#%02X%02X%02X", RedOf(color), GreenOf(color),
                      BlueOf(color));
    } else {
        std::snprintf(text, sizeof text, "#%02X%02X%02X%02X", RedOf(color), GreenOf(color),
                      BlueOf(color), AlphaOf(color));
    }
    return text;
}

// Read from the end: the style words, then the size; the words before it, however many, are the
// face, as face names have blanks in them.
Result<NumberFontSpec> ParseFontSpec(const std::string& name, const char* text) {
    if (HasControlCharacter(text)) {
        return Refuse<NumberFontSpec>(
            name, "a font without control characters, such as \"Arial Narrow 8\"", text);
    }
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) words.push_back(word);
    NumberFontSpec font{.Face = "", .Size = 0, .Style = 0};
    for (bool more = true; more && !words.empty();) {
        const std::int32_t bit = SameLetters(words.back(), "bold")     ? Bold
                                 : SameLetters(words.back(), "italic") ? Italic
                                                                       : 0;
        more = bit != 0 && (font.Style & bit) == 0;
        if (more) font.Style |= bit, words.pop_back();
    }
    const char* const takes = "\"FACE SIZE [bold] [italic]\" with a size from 1 to 1000 points, "
                              "such as \"Arial Narrow 8 bold\"";
    if (words.size() < 2) return Refuse<NumberFontSpec>(name, takes, text);
    const Result<std::int32_t> size = ParseWholeNumber(name, words.back().c_str(), 1, 1000);
    if (!size) return Refuse<NumberFontSpec>(name, takes, text);
    font.Size = *size;
    words.pop_back();
    for (const std::string& word : words) font.Face += (font.Face.empty() ? "" : " ") + word;
    return font;
}

std::string FontSpecText(const NumberFontSpec& font) {
    std::string text = font.Face + " " + DecimalText(font.Size);
    if (font.Style & Bold) text += " bold";
    if (font.Style & Italic) text += " italic";
    // Underline, strike-out and the quality bit come only from a settings file.
    const std::int32_t others = font.Style & ~(Bold | Italic);
    if (others != 0) text += " (style bits " + DecimalText(others) + ")";
    return text;
}

} // namespace cellweave
