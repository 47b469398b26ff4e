// SPDX-License-Identifier: MIT
#include "common/PlainDecimal.h"

namespace cellweave {

std::size_t PlainDecimalLength(std::string_view text, bool signAllowed) {
    std::size_t at = signAllowed && !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    bool point = false, digit = false;
    for (; at < text.size(); ++at) {
        if (text[at] == '.' && !point) {
            point = true;
        } else if (text[at] >= '0' && text[at] <= '9') {
            digit = true;
        } else {
            break;
        }
    }
    return digit ? at : 0;
}

} // namespace cellweave
