// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace cellweave {

// The settings file holds its texts as single bytes; the program holds UTF-8.
//
// A character that Windows-1252 cannot hold becomes "?", as does every byte of malformed UTF-8.
// The five bytes Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the C1
// control characters of the same number, so that every byte of a file survives a load and a
// save: Windows1252ToUtf8 then Utf8ToWindows1252 gives back any byte string.
std::string Utf8ToWindows1252(std::string_view utf8);
std::string Windows1252ToUtf8(std::string_view bytes);

} // namespace cellweave
