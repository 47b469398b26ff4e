// SPDX-License-Identifier: MIT
#include "export/BandedOutput.h"

#include "canvas/RasterImage.h"

#include <algorithm>
#include <memory>

namespace cellweave {

namespace {
constexpr std::int64_t PlainBandRows = 512;
} // namespace

BandPlan PlanBands(const HexLayout& layout, std::uint64_t budgetBytes, std::uint64_t writerBytes) {
    const HexGeometry& geometry = layout.Geometry();
    const std::uint64_t workBytes = static_cast<std::uint64_t>(geometry.WorkWidth()) *
                                    static_cast<std::uint64_t>(geometry.WorkHeight()) *
                                    sizeof(Color);
    if (workBytes <= budgetBytes) return {false, std::min(PlainBandRows, geometry.GridHeight)};
    const std::uint64_t rowBytes = static_cast<std::uint64_t>(geometry.GridWidth) * sizeof(Color);
    const std::uint64_t left = budgetBytes > writerBytes ? budgetBytes - writerBytes : 0;
    const auto rows = static_cast<std::int64_t>(left / std::max<std::uint64_t>(rowBytes, 1));
    // Bands of a few rows visit the hexes of a row of hexes for every few rows drawn, which is
    // slower, but what the budget allows.
    if (rows < 1) return {true, 0, writerBytes + rowBytes};
    return {true, std::min(rows, geometry.GridHeight), 0};
}

Status WriteBands(ImageStreamWriter& writer, std::int64_t height, std::int64_t bandRows,
                  const MakeBand& band, ProgressReporter* progress) {
    bandRows = std::clamp<std::int64_t>(bandRows, 1, height);
    const std::int64_t bands = (height + bandRows - 1) / bandRows;
    std::int64_t done = 0;
    for (std::int64_t k = 0; k < bands; ++k) {
        // A BMP is stored bottom-up: its writer takes the bottom band first.
        const std::int64_t index = writer.Order() == RowOrder::TopDown ? k : bands - 1 - k;
        const std::int64_t first = index * bandRows;
        const std::int64_t rows = std::min(bandRows, height - first);
        const Result<const RasterImage*> made = band(first, rows);
        if (!made) return Status::Failure(made.Error());
        if (Status added = writer.AddRows(**made); !added) return added;
        done += rows;
        if (progress != nullptr) progress->Progress("Working", done, height);
    }
    return writer.Finish();
}

Status WriteGridInBands(const GridBandPainter& painter, ImageStreamWriter& writer,
                        std::int64_t bandRows, ProgressReporter* progress) {
    std::unique_ptr<RasterImage> band;
    return WriteBands(
        writer, painter.GridHeight(), bandRows,
        [&](std::int64_t first, std::int64_t rows) -> Result<const RasterImage*> {
            // one band image, made again only for a last band of fewer rows
            if (band == nullptr || band->Height() != rows) {
                band.reset();
                band = CreateRasterImage(painter.GridWidth(), rows, PixelFormat::Rgba8888);
                if (!band) return Result<const RasterImage*>::Failure("Image is too large!");
            }
            if (Status drawn = painter.DrawBand(*band, first); !drawn)
                return Result<const RasterImage*>::Failure(drawn.Error());
            return band.get();
        },
        progress);
}

} // namespace cellweave
