// SPDX-License-Identifier: MIT
#include "cli/VectorOutput.h"
#include "render/HexLayout.h"
#include "testing/ScratchFiles.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace cellweave {
namespace {

// The result of Create is dereferenced without a check, so pass only settings it accepts; the
// tests here use the defaults or a 2 by 2 grid.
HexLayout LayoutOf(const GridSettings& settings) {
    return *HexLayout::Create(settings);
}

using test::ReadBytes;
using test::ScratchFolder;

// Only the last extension counts, so "grid.svg.png" is no SVG name, and something must stand
// before the dot, so ".svg" fails too. PNG is refused even when the extension matches.
TEST(VectorOutput, NamesMustEndInTheirFormatsExtensionInAnyCase) {
    const struct {
        const char* Name;
        ImageFormat Format;
        bool Fits;
    } cases[] = {
        {"grid.svg", ImageFormat::Svg, true},      {"GRID.PDF", ImageFormat::Pdf, true},
        {"a/grid.Pdf", ImageFormat::Pdf, true},    {"grid.pdf", ImageFormat::Svg, false},
        {"grid.svg.png", ImageFormat::Svg, false}, {"svg", ImageFormat::Svg, false},
        {".svg", ImageFormat::Svg, false},         {"grid.png", ImageFormat::Png, false},
    };
    for (const auto& c : cases) EXPECT_EQ(NameEndsInFormat(c.Name, c.Format), c.Fits) << c.Name;
}

TEST(VectorOutput, WritesTheFormatAskedFor) {
    GridSettings settings;
    settings.HexesPerRow = 2;
    settings.HexesPerColumn = 2;
    ScratchFolder folder;
    const HexLayout layout = LayoutOf(settings);
    ASSERT_TRUE(WriteVectorOutput(folder.File("a.svg"), ImageFormat::Svg, layout, nullptr, 96));
    ASSERT_TRUE(WriteVectorOutput(folder.File("b.pdf"), ImageFormat::Pdf, layout, nullptr, 96));
    // The first five bytes are enough to tell the two formats apart.
    EXPECT_EQ(ReadBytes(folder.File("a.svg")).substr(0, 5), "<?xml");
    EXPECT_EQ(ReadBytes(folder.File("b.pdf")).substr(0, 5), "%PDF-");
    const HexGeometry& g = layout.Geometry();
    // The size stays in grid pixels whatever the density; 150 differs from the 96 used above, so
    // the text must take it from its argument.
    EXPECT_EQ(VectorPageText(layout, 150), "Vector page = " + std::to_string(g.GridWidth) + " x " +
                                               std::to_string(g.GridHeight) + " pixels at 150 ppi");
}

TEST(VectorOutput, FailureKeepsTheOldFileAndSaysWhy) {
    ScratchFolder folder;
    // The folder "missing" is never created, so the file cannot be opened for writing.
    EXPECT_FALSE(WriteVectorOutput(folder.File("missing/grid.svg"), ImageFormat::Svg, LayoutOf({}),
                                   nullptr, 96));
    // A page beyond what the vector file can hold.
    test::WriteBytes(folder.File("grid.pdf"), "old");
    // At 1e-6 pixels per inch, one pixel spans a million inches.
    const Status written =
        WriteVectorOutput(folder.File("grid.pdf"), ImageFormat::Pdf, LayoutOf({}), nullptr, 1e-6);
    EXPECT_FALSE(written);
    EXPECT_FALSE(written.Error().empty());
    // Comparing the bytes also catches a file that survives but was emptied or partly overwritten.
    EXPECT_EQ(ReadBytes(folder.File("grid.pdf")), "old");
}

} // namespace
} // namespace cellweave
