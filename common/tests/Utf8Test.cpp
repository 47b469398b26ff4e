// SPDX-License-Identifier: MIT
#include "common/Utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace cellweave {
namespace {

struct DecodeCase {
    const char* name;
    std::string text;
    std::size_t at;
    char32_t codePoint;
    std::size_t length;
    bool wellFormed;
};

void ExpectDecodes(const DecodeCase& c) {
    const Utf8Sequence got = DecodeUtf8At(c.text, c.at);
    EXPECT_EQ(got.CodePoint, c.codePoint) << c.name;
    EXPECT_EQ(got.Length, c.length) << c.name;
    EXPECT_EQ(got.WellFormed, c.wellFormed) << c.name;
}

TEST(Utf8, DecodesWellFormedSequencesOfEveryLength) {
    const DecodeCase cases[] = {
        {"ASCII", "A", 0, U'A', 1, true},
        {"NUL", std::string(1, '\0'), 0, 0, 1, true},
        {"highest one-byte", "\x7f", 0, 0x7F, 1, true},
        {"lowest two-byte", "\xc2\x80", 0, 0x80, 2, true},
        {"e acute", "\xc3\xa9", 0, 0xE9, 2, true},
        {"highest two-byte", "\xdf\xbf", 0, 0x7FF, 2, true},
        {"lowest three-byte", "\xe0\xa0\x80", 0, 0x800, 3, true},
        {"euro sign", "\xe2\x82\xac", 0, 0x20AC, 3, true},
        {"last before the surrogates", "\xed\x9f\xbf", 0, 0xD7FF, 3, true},
        {"first after the surrogates", "\xee\x80\x80", 0, 0xE000, 3, true},
        {"the replacement character itself", "\xef\xbf\xbd", 0, 0xFFFD, 3, true},
        {"lowest four-byte", "\xf0\x90\x80\x80", 0, 0x10000, 4, true},
        {"grinning face", "\xf0\x9f\x98\x80", 0, 0x1F600, 4, true},
        {"highest code point", "\xf4\x8f\xbf\xbf", 0, 0x10FFFF, 4, true},
        {"in the middle of a text", "ab\xc3\xa9z", 2, 0xE9, 2, true},
        {"at the end of a text", "ab\xe2\x82\xac", 2, 0x20AC, 3, true},
    };
    for (const DecodeCase& c : cases) ExpectDecodes(c);
}

TEST(Utf8, MalformedInputSkipsTheMaximalIllFormedPrefix) {
    constexpr char32_t Bad = ReplacementCharacter;
    const DecodeCase cases[] = {
        {"stray continuation byte", "\x80z", 0, Bad, 1, false},
        {"overlong lead C0", "\xc0\xaf", 0, Bad, 1, false},
        {"overlong lead C1", "\xc1\xbf", 0, Bad, 1, false},
        {"lead past U+10FFFF", "\xf5\x80\x80\x80", 0, Bad, 1, false},
        {"byte FF", "\xff", 0, Bad, 1, false},
        {"two-byte cut by the end", "\xc3", 0, Bad, 1, false},
        {"two-byte cut by ASCII", "\xc3(", 0, Bad, 1, false},
        {"three-byte cut after two", "\xe2\x82z", 0, Bad, 2, false},
        {"three-byte cut by the end", "\xe2\x82", 0, Bad, 2, false},
        {"overlong three-byte", "\xe0\x80\x80", 0, Bad, 1, false},
        {"surrogate", "\xed\xa0\x80", 0, Bad, 1, false},
        {"four-byte cut after three", "\xf0\x9f\x98z", 0, Bad, 3, false},
        {"four-byte cut after two", "\xf0\x9f", 0, Bad, 2, false},
        {"overlong four-byte", "\xf0\x8f\xbf\xbf", 0, Bad, 1, false},
        {"past U+10FFFF", "\xf4\x90\x80\x80", 0, Bad, 1, false},
        {"new lead inside a sequence", "\xe2\xc3\xa9", 0, Bad, 1, false},
        {"position past the end", "ab", 2, Bad, 0, false},
    };
    for (const DecodeCase& c : cases) ExpectDecodes(c);
}

} // namespace
} // namespace cellweave
