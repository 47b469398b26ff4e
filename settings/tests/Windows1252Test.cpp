#include "settings/Windows1252.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace cellweave
