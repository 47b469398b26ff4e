// SPDX-License-Identifier: MIT
#include "export/PaperImage.h"

#include "render/GridBands.h"

#include <algorithm>

namespace cellweave {

namespace {

// Bands this tall keep a wide grid's band small while visiting each hex only a few times.
constexpr std::int64_t PaperBandRows = 256;

using Outcome = Result<std::unique_ptr<RasterImage>>;

Outcome TooLarge() {
    return Outcome::Failure("Image is too large!");
}

void ComposeRow(const Color* from, Color* to, int columns, bool straightAlpha) {
    for (int x = 0; x < columns; ++x) {
        const unsigned alpha = straightAlpha ? AlphaOf(from[x]) : 255;
        // an opaque image holds its alpha byte at 0
        to[x] = MakeColor(OverWhite(RedOf(from[x]), alpha), OverWhite(GreenOf(from[x]), alpha),
                          OverWhite(BlueOf(from[x]), alpha), 0);
    }
}

// A paper image of the grid's top-left columns x rows, counts cut to the grid's size.
Outcome CreatePaper(std::int64_t columns, std::int64_t rows, std::int64_t width,
                    std::int64_t height) {
    columns = std::clamp<std::int64_t>(columns, 0, width);
    rows = std::clamp<std::int64_t>(rows, 0, height);
    if (columns == 0 || rows == 0) return Outcome::Failure("no part of the grid is on the page");
    std::unique_ptr<RasterImage> paper = CreateRasterImage(columns, rows, PixelFormat::Rgbx8888);
    if (!paper) return TooLarge();
    return paper;
}

} // namespace

Outcome CutPaperImage(const RasterImage& grid, std::int64_t columns, std::int64_t rows) {
    Outcome paper = CreatePaper(columns, rows, grid.Width(), grid.Height());
    if (!paper) return paper;
    RasterImage& out = **paper;
    for (int y = 0; y < out.Height(); ++y)
        ComposeRow(grid.Row(y), out.Row(y), out.Width(), grid.HasAlpha());
    return paper;
}

Outcome DrawPaperImage(const HexLayout& layout, std::shared_ptr<const FontHandle> numberFont,
                       std::int64_t columns, std::int64_t rows) {
    Outcome paper = CreatePaper(columns, rows, layout.ImageWidth(), layout.ImageHeight());
    if (!paper) return paper;
    RasterImage& out = **paper;
    Result<GridBandPainter> painter = GridBandPainter::Create(layout, std::move(numberFont));
    if (!painter) return Outcome::Failure(painter.Error());
    const int height = static_cast<int>(painter->GridHeight());
    const int bandRows = static_cast<int>(std::min<std::int64_t>(PaperBandRows, out.Height()));
    std::unique_ptr<RasterImage> band =
        CreateRasterImage(painter->GridWidth(), bandRows, PixelFormat::Rgba8888);
    if (!band) return TooLarge();
    for (int top = 0; top < out.Height(); top += bandRows) {
        // The last band may reach past the rows asked for, never past the grid.
        const int first = std::min(top, height - bandRows);
        if (Status drawn = painter->DrawBand(*band, first); !drawn)
            return Outcome::Failure(drawn.Error());
        for (int y = top; y < std::min(out.Height(), top + bandRows); ++y)
            ComposeRow(band->Row(y - first), out.Row(y), out.Width(), true);
    }
    return paper;
}

} // namespace cellweave
