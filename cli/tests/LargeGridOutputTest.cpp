// SPDX-License-Identifier: MIT
// A grid larger than the memory it is given: about 60,000 x 60,000 pixels (14 GB as RGBA) under a
// budget of 512 MiB, drawn and saved band by band. Takes most of a minute; not run under the
// sanitizers.
#include "cli/tests/CommandRun.h"
#include "render/HexGrid.h"
#include "render/HexLayout.h"

#include <gtest/gtest.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <vector>

namespace cellweave {
namespace {

// The header's size and the first rows of a PNG, read row by row with libpng, the rest unread.
struct PngTop {
    std::uint32_t Width = 0, Height = 0;
    std::vector<std::vector<Color>> Rows;
};

bool ReadPngTop(const fs::path& path, int rows, PngTop& top) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    bool read = false;
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
        png_read_info(png, info);
        top.Width = png_get_image_width(png, info);
        top.Height = png_get_image_height(png, info);
        read = png_get_bit_depth(png, info) == 8 &&
               png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB_ALPHA;
        for (int y = 0; read && y < rows; ++y) {
            std::vector<Color> row(top.Width);
            png_read_row(png, reinterpret_cast<png_bytep>(row.data()), nullptr);
            top.Rows.push_back(std::move(row));
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return read;
}

TEST(LargeGridOutput, GridLargerThanTheBudgetIsSavedBandByBandWithinIt) {
    const fs::path folder =
        fs::temp_directory_path() / ("cellweave-large-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    // The budget is for the pixels; the program itself, its libraries and stacks come on top.
    constexpr long BudgetMiB = 512, ProgramMiB = 48;
    const CommandRun run =
        RunCommand(folder, {"--columns", "900", "--rows", "790", "--no-numbering", "--max-memory",
                            "512M", "-o", "big.png"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("Drawn and saved in bands of"), std::string::npos) << run.out;
    EXPECT_LT(run.peakKilobytes, (BudgetMiB + ProgramMiB) * 1024)
        << "peak " << run.peakKilobytes / 1024 << " MiB";

    GridSettings settings;
    settings.Numbering = false;
    settings.HexesPerRow = 900;
    settings.HexesPerColumn = 790;
    const HexGeometry whole = HexLayout::Create(settings, 790, 900)->Geometry();
    ASSERT_GT(whole.GridWidth, 59000);
    ASSERT_GT(whole.GridHeight, 59000);
    constexpr int Rows = 300;
    PngTop top;
    ASSERT_TRUE(ReadPngTop(folder / "big.png", Rows, top));
    EXPECT_EQ(top.Width, whole.GridWidth);
    EXPECT_EQ(top.Height, whole.GridHeight);
    fs::remove_all(folder);

    // The top-left corner is that of a small grid of the same settings, drawn whole, away from
    // the small grid's own right and bottom edges.
    settings.HexesPerRow = 12;
    settings.HexesPerColumn = 6;
    NullRenderReporter reporter;
    HexGridRenderer renderer(reporter);
    ASSERT_EQ(renderer.CreateHexGrid(settings, nullptr, 6, 12), 1);
    const RasterImage& corner = *renderer.GridImage();
    const int columns = corner.Width() - 200;
    ASSERT_GT(corner.Height(), Rows);
    int differing = 0;
    for (int y = 0; y < Rows; ++y)
        for (int x = 0; x < columns; ++x)
            if (top.Rows[y][x] != corner.Row(y)[x] && differing++ < 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ")";
    EXPECT_EQ(differing, 0);
}

} // namespace
} // namespace cellweave
