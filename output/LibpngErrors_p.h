// SPDX-License-Identifier: MIT
#pragma once

#include <png.h>

namespace cellweave {

// The error callbacks of every libpng reader and writer here. The error pointer given to
// png_create_*_struct is the std::string that keeps the first reason: a failed read or write has
// put its own reason there before libpng's "read failed" or "write failed" comes back through
// here. The error then jumps to the caller's setjmp. Warnings change nothing in what is read or
// written, so they are dropped.
[[noreturn]] void OnLibpngError(png_structp png, png_const_charp message);
void OnLibpngWarning(png_structp png, png_const_charp message);

} // namespace cellweave
