// SPDX-License-Identifier: MIT
#include "settings/Windows1252_p.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <cerrno>
#include <optional>
#include <set>
#include <string>

namespace cellweave {
namespace {

TEST(Windows1252, ConvertsBothWaysWhereACharacterHasAByte) {
    struct Case {
        const char* utf8;
        const char* bytes;
    };
    const Case cases[] = {
        {"Arial Narrow", "Arial Narrow"},
        {"Liberation Sans Narrow", "Liberation Sans Narrow"},
        {"Caf\u00e9 Cr\u00e8me", "Caf\xe9 Cr\xe8me"},
        {"\u00a0\u00ff", "\xa0\xff"},
        {"\u20ac", "\x80"}, // euro sign
        {"\u201a\u0192", "\x82\x83"},
        {"\u2122", "\x99"},                                         // trade mark sign
        {"\u0178", "\x9f"},                                         // capital Y with diaeresis
        {"\u0081\u008d\u008f\u0090\u009d", "\x81\x8d\x8f\x90\x9d"}, // the undefined five
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8ToWindows1252(c.utf8), c.bytes) << "from \"" << c.utf8 << "\"";
        EXPECT_EQ(Windows1252ToUtf8(c.bytes), c.utf8) << "to \"" << c.utf8 << "\"";
    }
}

TEST(Windows1252, WhatItCannotHoldBecomesQuestionMarks) {
    struct Case {
        const char* utf8;
        const char* bytes;
    };
    const Case cases[] = {
        {"\u65e5\u672c", "??"},  // two CJK characters
        {"a\U0001F600b", "a?b"}, // a four-byte sequence is one character
        {"\u0100", "?"},         // Latin capital A with macron
        {"\u0080\u009f", "??"},  // C1 controls that have no byte of their own
        {"\xc3", "?"},           // cut-off sequence
        {"\xc3(", "?("},
        {"\x80x", "?x"},              // stray continuation byte
        {"\xc0\xaf", "??"},           // overlong "/"
        {"\xed\xa0\x80", "???"},      // surrogate
        {"\xf4\x90\x80\x80", "????"}, // past U+10FFFF
        {"\xff", "?"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8ToWindows1252(c.utf8), c.bytes) << "from \"" << c.utf8 << "\"";
    }
}

TEST(Windows1252, EveryByteSurvivesTheTripThroughUtf8) {
    std::string all;
    for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
    const std::string utf8 = Windows1252ToUtf8(all);
    EXPECT_EQ(Utf8ToWindows1252(utf8), all);

    std::set<std::string> distinct;
    for (int byte = 0; byte < 256; ++byte) {
        distinct.insert(Windows1252ToUtf8(std::string(1, static_cast<char>(byte))));
    }
    EXPECT_EQ(distinct.size(), 256u);
}

// glibc's own converter, a second opinion on the table: the UTF-8 for one Windows-1252 byte, or
// nothing when it calls the byte illegal.
std::optional<std::string> SystemConversion(unsigned char byte) {
    iconv_t converter = iconv_open("UTF-8", "WINDOWS-1252");
    if (converter == reinterpret_cast<iconv_t>(-1)) converter = iconv_open("UTF-8", "CP1252");
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        ADD_FAILURE() << "the C library has no Windows-1252 converter";
        return std::nullopt;
    }
    char in[1] = {static_cast<char>(byte)};
    char out[8] = {};
    char* inAt = in;
    char* outAt = out;
    std::size_t inLeft = 1, outLeft = sizeof out;
    const std::size_t done = iconv(converter, &inAt, &inLeft, &outAt, &outLeft);
    iconv_close(converter);
    if (done == static_cast<std::size_t>(-1)) return std::nullopt;
    return std::string(out, outAt);
}

TEST(Windows1252, TheThirtyTwoHighControlBytesMatchTheSystemConverter) {
    const std::set<unsigned char> undefined = {0x81, 0x8D, 0x8F, 0x90, 0x9D};
    for (int byte = 0x80; byte <= 0x9F; ++byte) {
        const std::string single(1, static_cast<char>(byte));
        const std::optional<std::string> expected =
            SystemConversion(static_cast<unsigned char>(byte));
        if (undefined.count(static_cast<unsigned char>(byte)) != 0) {
            EXPECT_FALSE(expected) << "byte " << byte << " is defined after all";
            continue;
        }
        ASSERT_TRUE(expected) << "byte " << byte;
        EXPECT_EQ(Windows1252ToUtf8(single), *expected) << "byte " << byte;
        EXPECT_EQ(Utf8ToWindows1252(*expected), single) << "byte " << byte;
    }
}

TEST(Windows1252, TheFiveUndefinedBytesStandForTheirC1Controls) {
    for (const unsigned char byte : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) {
        const std::string single(1, static_cast<char>(byte));
        // U+0080 to U+009F in UTF-8 are C2 followed by the byte itself.
        const std::string control = std::string("\xC2") + single;
        EXPECT_EQ(Windows1252ToUtf8(single), control) << "byte " << int{byte};
        EXPECT_EQ(Utf8ToWindows1252(control), single) << "byte " << int{byte};
    }
}

} // namespace
} // namespace cellweave
