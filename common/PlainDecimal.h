// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string_view>

namespace cellweave {

// How many characters at the start of a text make a plain decimal number: digits with at most
// one point, after a sign where one is allowed; 0 when they make none. The numbers of every
// command-line option follow it: no blanks, no hexadecimal, no exponent, no "inf".
std::size_t PlainDecimalLength(std::string_view text, bool signAllowed);

} // namespace cellweave
