// SPDX-License-Identifier: MIT
#include "output/LibpngErrors_p.h"

#include <string>

namespace cellweave {

void OnLibpngError(png_structp png, png_const_charp message) {
    auto* failure = static_cast<std::string*>(png_get_error_ptr(png));
    if (failure->empty()) *failure = message;
    png_longjmp(png, 1);
}

void OnLibpngWarning(png_structp, png_const_charp) {}

} // namespace cellweave
