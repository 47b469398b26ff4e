// SPDX-License-Identifier: MIT
#include "render/HexGrid.h"
#include "render/HexLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace cellweave {
namespace {

struct Case {
    const char* name;
    Orientation orientation;
    bool wide; // more than 65000 pixels across; otherwise more than 65000 down
    bool smooth;
    int maxChannelDifference;
};

int ChannelDifference(Color a, Color b) {
    return std::max({std::abs(static_cast<int>(RedOf(a)) - static_cast<int>(RedOf(b))),
                     std::abs(static_cast<int>(GreenOf(a)) - static_cast<int>(GreenOf(b))),
                     std::abs(static_cast<int>(BlueOf(a)) - static_cast<int>(BlueOf(b))),
                     std::abs(static_cast<int>(AlphaOf(a)) - static_cast<int>(AlphaOf(b)))});
}

// One hex across, a little over 65000 pixels long: the grid repeats every two hexes, so the
// hexes at its far end must look like those at its start, slanted sides included.
TEST(LargeGrid, FarEndMatchesTheStart) {
    const Case cases[] = {
        {"flat, wide", Orientation::Vertical, true, false, 0},
        {"flat, tall", Orientation::Vertical, false, false, 0},
        {"pointy, wide", Orientation::Horizontal, true, false, 0},
        {"pointy, tall", Orientation::Horizontal, false, false, 0},
        // The smoothing weights are single-precision and drift with the coordinate.
        {"flat, wide, smooth", Orientation::Vertical, true, true, 4},
        {"flat, tall, smooth", Orientation::Vertical, false, true, 4},
        {"pointy, wide, smooth", Orientation::Horizontal, true, true, 4},
        {"pointy, tall, smooth", Orientation::Horizontal, false, true, 4},
    };
    for (const Case& c : cases) {
        GridSettings s;
        s.Orientation = c.orientation;
        s.HexSide = 10;
        s.AntiAlias = c.smooth;
        s.Numbering = false;
        const HexGeometry unit = HexLayout::Create(s, 1, 1)->Geometry();
        const std::int64_t step = c.wide ? unit.ColumnStep : unit.RowStep;
        const std::int32_t count = static_cast<std::int32_t>(65000 / step + 10) / 2 * 2;
        const std::int32_t rows = c.wide ? 1 : count, cols = c.wide ? count : 1;

        NullRenderReporter reporter;
        HexGridRenderer renderer(reporter);
        ASSERT_EQ(renderer.CreateHexGrid(s, nullptr, rows, cols), 1) << c.name;
        const RasterImage& image = *renderer.GridImage();
        ASSERT_GT(c.wide ? image.Width() : image.Height(), 65001) << c.name;

        // Hexes 2 and 3 against the last pair but one, wholly past 65000 pixels, whose
        // neighbours are all drawn as well.
        const int start = static_cast<int>(2 * step);
        const int shift = static_cast<int>((count - 6) * step);
        ASSERT_GT(start + shift, 65000) << c.name;
        const int length = static_cast<int>(2 * step),
                  across = c.wide ? image.Height() : image.Width();
        int worst = 0, worstAt = -1;
        for (int along = start; along < start + length; ++along) {
            for (int k = 0; k < across; ++k) {
                const int x = c.wide ? along : k, y = c.wide ? k : along;
                const int fx = c.wide ? x + shift : x, fy = c.wide ? y : y + shift;
                const int d = ChannelDifference(image.Row(y)[x], image.Row(fy)[fx]);
                if (d > worst) worst = d, worstAt = along;
            }
        }
        EXPECT_LE(worst, c.maxChannelDifference)
            << c.name << ": at " << worstAt << " and " << worstAt + shift << " along";
    }
}

} // namespace
} // namespace cellweave
