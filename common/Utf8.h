// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string_view>

namespace cellweave {

inline constexpr char32_t ReplacementCharacter = 0xFFFD;

// One step through a UTF-8 text. A well-formed sequence gives its code point; anything else
// gives the maximal ill-formed prefix (the Unicode recommendation), whose Length is what a
// decoder skips before it tries again, so a truncated character counts as one fault, not one
// per byte. Length is at least 1 whenever the position lies inside the text.
struct Utf8Sequence {
    char32_t CodePoint = ReplacementCharacter; // U+FFFD when ill-formed
    std::size_t Length = 0;
    bool WellFormed = false;
};

Utf8Sequence DecodeUtf8At(std::string_view text, std::size_t at);

} // namespace cellweave
