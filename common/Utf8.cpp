// SPDX-License-Identifier: MIT
#include "common/Utf8.h"

namespace cellweave {

Utf8Sequence DecodeUtf8At(std::string_view text, std::size_t at) {
    if (at >= text.size()) return {};
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) return {lead, 1, true};
    std::size_t length = 0;
    char32_t code = 0;
    // The second byte's range also rules out overlong forms, surrogates and values past
    // U+10FFFF, so a sequence that gets through every byte is well-formed.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return {ReplacementCharacter, 1, false};
    }
    std::size_t used = 1;
    for (; used < length && at + used < text.size(); ++used) {
        const auto next = static_cast<unsigned char>(text[at + used]);
        if (next < low || next > high) break;
        code = (code << 6) | (next & 0x3F);
        low = 0x80;
        high = 0xBF;
    }
    if (used < length) return {ReplacementCharacter, used, false};
    return {code, length, true};
}

} // namespace cellweave
