// SPDX-License-Identifier: MIT
#include "common/ProgramPath.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace cellweave {
namespace {

TEST(ProgramPath, NamesThisTestProgramAndItsFolder) {
    const std::string path = ProgramPath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), '/');
    EXPECT_EQ(std::filesystem::path(path).filename(), "common_tests");
    EXPECT_EQ(ProgramFolder() + "/common_tests", path);
}

TEST(ProgramPath, ShortBufferStaysTerminatedAndInside) {
    char buffer[6];
    std::memset(buffer, 'x', sizeof buffer);
    const std::size_t length = ReadProgramPath(buffer, 5);
    EXPECT_LE(length, 4u);
    EXPECT_EQ(buffer[length], '\0');
    EXPECT_EQ(buffer[5], 'x'); // nothing past the size it was given
    EXPECT_EQ(ReadProgramPath(buffer, 0), 0u);
}

} // namespace
} // namespace cellweave
