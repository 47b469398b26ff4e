// SPDX-License-Identifier: MIT
#include "files/FileNames.h"

#include <gtest/gtest.h>

namespace cellweave {
namespace {

TEST(ReplaceExtension, CutsTheFileNameAtItsFirstDot) {
    struct Case {
        const char* path;
        const char* extension;
        const char* expected;
    };
    const Case cases[] = {
        {"grid", ".png", "grid.png"},
        {"grid.png", ".png", "grid.png"},
        {"grid.bmp", ".png", "grid.png"},
        {"grid.png", ".bmp", "grid.bmp"},
        {"grid.old.png", ".png", "grid.png"},
        {"grid.", ".bmp", "grid.bmp"},
        {"/home/ann/maps/grid", ".png", "/home/ann/maps/grid.png"},
        {"/home/ann/maps/grid.tar.gz", ".bmp", "/home/ann/maps/grid.bmp"},
        // Dots in folder names never move the file out of the chosen folder.
        {"/tmp/my.maps/grid", ".png", "/tmp/my.maps/grid.png"},
        {"/tmp/my.maps/grid.old.bmp", ".png", "/tmp/my.maps/grid.png"},
        {"./grid", ".bmp", "./grid.bmp"},
        {"../v1.2/grid", ".png", "../v1.2/grid.png"},
        // A name that starts with a dot has nothing before its first dot.
        {"/tmp/.grid", ".png", "/tmp/.png"},
        {"/tmp/my.maps/", ".png", "/tmp/my.maps/.png"},
        {"", ".png", ".png"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReplaceExtension(c.path, c.extension), c.expected)
            << "path \"" << c.path << "\" with \"" << c.extension << "\"";
    }
}

} // namespace
} // namespace cellweave
