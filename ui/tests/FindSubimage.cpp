// SPDX-License-Identifier: MIT
// FindSubimage WHOLE.png PART.png: prints "X Y", the one offset at which PART lies in WHOLE pixel
// for pixel, and ends with 0; ends with 1 when PART lies nowhere in WHOLE or at more than one
// place, and with 2 when a picture cannot be read. Only red, green and blue are compared: a
// screenshot of a 24-bit X server has no alpha, and a saved picture may have one.
#include "output/PictureReader.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

using namespace cellweave;

namespace {

constexpr Color Rgb = 0x00FFFFFFu;

bool LiesAt(const RasterImage& whole, const RasterImage& part, int x, int y) {
    for (int row = 0; row < part.Height(); ++row) {
        const Color* from = whole.Row(y + row) + x;
        const Color* wanted = part.Row(row);
        for (int column = 0; column < part.Width(); ++column) {
            if (((from[column] ^ wanted[column]) & Rgb) != 0) return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s WHOLE.png PART.png\n", argv[0]);
        return 2;
    }
    std::vector<std::unique_ptr<RasterImage>> images;
    for (int i = 1; i <= 2; ++i) {
        Result<DecodedPicture> read = ReadPictureFile(argv[i], DefaultPictureLimits());
        if (!read) {
            std::fprintf(stderr, "%s: %s\n", argv[i], read.Error().c_str());
            return 2;
        }
        images.push_back(std::move(read->Image));
    }
    const RasterImage& whole = *images[0];
    const RasterImage& part = *images[1];
    std::optional<std::pair<int, int>> found;
    for (int y = 0; y + part.Height() <= whole.Height(); ++y) {
        for (int x = 0; x + part.Width() <= whole.Width(); ++x) {
            if (!LiesAt(whole, part, x, y)) continue;
            if (found) {
                std::fprintf(stderr, "%s lies in %s at %d,%d and at %d,%d\n", argv[2], argv[1],
                             found->first, found->second, x, y);
                return 1;
            }
            found = {x, y};
        }
    }
    if (!found) {
        std::fprintf(stderr, "%s (%dx%d) lies nowhere in %s (%dx%d)\n", argv[2], part.Width(),
                     part.Height(), argv[1], whole.Width(), whole.Height());
        return 1;
    }
    std::printf("%d %d\n", found->first, found->second);
    return 0;
}
