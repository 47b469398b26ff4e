// SPDX-License-Identifier: MIT
#include "cli/VectorOutput.h"
#include "testing/ScratchFiles.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace cellweave {
namespace {

using test::ReadBytes;
using test::ScratchFolder;

TEST(VectorOutput, TakesSvgAndPdfNamesInAnyCaseAndLeavesTheRest) {
    const struct {
        const char* Name;
        std::optional<int> Exit;
        const char* Start; // of the file written
    } cases[] = {
        {"grid.svg", 0, "<?xml"},
        {"GRID.PDF", 0, "%PDF-"},
        {"grid.Pdf", 0, "%PDF-"},
        {"grid.png", std::nullopt, nullptr},
        {"grid.svg.png", std::nullopt, nullptr},
        {"grid.bmp", std::nullopt, nullptr},
        {"svg", std::nullopt, nullptr},
    };
    GridSettings settings;
    settings.HexesPerRow = 2;
    settings.HexesPerColumn = 2;
    for (const auto& c : cases) {
        ScratchFolder folder;
        const std::string path = folder.File(c.Name);
        EXPECT_EQ(WriteVectorOutput(path, settings, nullptr), c.Exit) << c.Name;
        if (c.Start == nullptr) {
            EXPECT_FALSE(std::filesystem::exists(path)) << c.Name;
        } else {
            EXPECT_EQ(ReadBytes(path).substr(0, 5), c.Start) << c.Name;
        }
    }
}

TEST(VectorOutput, FailsWithOneWhenTheFileCannotBeWritten) {
    ScratchFolder folder;
    EXPECT_EQ(WriteVectorOutput(folder.File("missing/grid.svg"), GridSettings{}, nullptr), 1);
    GridSettings refused;
    refused.LineThickness = 0;
    test::WriteBytes(folder.File("grid.pdf"), "old");
    EXPECT_EQ(WriteVectorOutput(folder.File("grid.pdf"), refused, nullptr), 1);
    EXPECT_EQ(ReadBytes(folder.File("grid.pdf")), "old");
}

} // namespace
} // namespace cellweave
