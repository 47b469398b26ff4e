// SPDX-License-Identifier: MIT
#pragma once

// Reading back what programs outside the project made of our files: a PNG's pixels, and the
// output of a command such as pdftoppm, pdfinfo or pdftotext. Tests that use these link libpng.

#include "common/Color.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

namespace cellweave::test {

struct Picture {
    int Width = 0;
    int Height = 0;
    std::vector<Color> Pixels;
    Color At(int x, int y) const { return Pixels[static_cast<std::size_t>(y) * Width + x]; }
};

inline bool ReadPicture(const std::string& path, Picture& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGBA;
    out.Width = static_cast<int>(image.width);
    out.Height = static_cast<int>(image.height);
    out.Pixels.resize(static_cast<std::size_t>(out.Width) * out.Height);
    return png_image_finish_read(&image, nullptr, out.Pixels.data(), 0, nullptr) != 0;
}

// The command's standard output; a failure of the command fails the test.
inline std::string RunOutput(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0) << command;
    return output;
}

// pdftotext's text in the order the page draws it (its reading of the layout mixes a label with
// the hex numbers beside it), every run of blanks and line ends as one blank.
inline std::string PageText(const std::string& file, int page) {
    const std::string p = std::to_string(page);
    const std::string text = RunOutput("pdftotext -raw -f " + p + " -l " + p + " '" + file + "' -");
    std::string words;
    for (const char c : text) {
        const bool blank = c == ' ' || c == '\n' || c == '\f' || c == '\t';
        if (!blank)
            words += c;
        else if (!words.empty() && words.back() != ' ')
            words += ' ';
    }
    return words;
}

} // namespace cellweave::test
