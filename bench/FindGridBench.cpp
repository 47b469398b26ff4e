// SPDX-License-Identifier: MIT
// cellweave-bench findgrid: a map of 2000 x 2000 and one of 8000 x 8000 pixels with a printed
// grid, saved as PNG, then read and searched as `cellweave-render --find-grid` does, timed.
#include "bench/FindGridBench.h"

#include "export/PictureUnderlay.h"
#include "gridfind/GridFinder.h"
#include "output/PngWriter.h"
#include "render/HexLayout.h"
#include "vector/VectorRaster.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace cellweave {
namespace {

struct MapCase {
    int Size;
    Orientation Orient;
    MapPlacement Map;
};

// Map-like colour: a few slow waves of colour with a fine texture, no repeat at the grid's period.
std::unique_ptr<RasterImage> MakeMap(int size) {
    std::unique_ptr<RasterImage> image = CreateRasterImage(size, size, PixelFormat::Rgba8888);
    std::uint32_t state = 12345;
    for (int y = 0; y < size; ++y) {
        Color* row = image->Row(y);
        for (int x = 0; x < size; ++x) {
            state = state * 1664525u + 1013904223u;
            const double grain = static_cast<double>(state >> 24) / 16 - 8;
            const double u = x * 6.2832 / size, v = y * 6.2832 / size;
            const double r = 170 + 50 * std::sin(3.1 * u + 1.3 * std::cos(2.3 * v)) + grain;
            const double g = 160 + 45 * std::sin(2.2 * v + 0.7) * std::cos(1.7 * u) + grain;
            const double b = 120 + 40 * std::cos(4.1 * u - 2.9 * v) + grain;
            auto c = [](double w) { return static_cast<unsigned>(std::clamp(w, 0.0, 255.0)); };
            row[x] = MakeColor(c(r), c(g), c(b));
        }
    }
    return image;
}

void RunMapCase(const MapCase& c) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("cellweave-findgrid-bench-" + std::to_string(c.Size) + ".png"))
                                 .string();
    GridSettings settings;
    settings.Orientation = c.Orient;
    settings.Numbering = false;
    settings.LineThickness = 2;
    const FitCounts fit = FitMapGridToPicture(settings, c.Map, c.Size, c.Size);
    settings.HexesPerRow = fit.HexesPerRow, settings.HexesPerColumn = fit.HexesPerColumn;
    const HexLayout layout = *HexLayout::CreateOnMap(settings, c.Map);
    {
        std::unique_ptr<RasterImage> map = MakeMap(c.Size);
        Result<std::unique_ptr<RasterImage>> grid = RasterizeGrid(layout, nullptr, c.Size, c.Size);
        if (!grid || !LayGridOnto(*map, **grid, 0, 0)) {
            std::printf("cannot draw the %d-pixel map\n", c.Size);
            return;
        }
        if (const Status written = WritePngFile(path, *map); !written) {
            std::printf("cannot write %s: %s\n", path.c_str(), written.Error().c_str());
            return;
        }
    }
    std::vector<double> times;
    std::optional<FoundGrid> found;
    for (int round = 0; round < 3; ++round) {
        const auto start = std::chrono::steady_clock::now();
        Result<std::unique_ptr<RasterImage>> picture = ReadPicture(path);
        if (!picture) {
            std::printf("cannot read %s: %s\n", path.c_str(), picture.Error().c_str());
            return;
        }
        const auto read = std::chrono::steady_clock::now();
        found = FindHexGrid(**picture);
        const auto end = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        std::printf("  %d x %d: read %.0f ms, find %.0f ms\n", c.Size, c.Size,
                    std::chrono::duration<double, std::milli>(read - start).count(),
                    std::chrono::duration<double, std::milli>(end - read).count());
    }
    std::filesystem::remove(path);
    std::sort(times.begin(), times.end());
    if (!found) {
        std::printf("%d x %d: no hex grid found (median %.0f ms)\n", c.Size, c.Size, times[1]);
        return;
    }
    // The centres the answer implies against the drawn ones, over every hex of the picture.
    const FoundGrid& g = *found;
    const double a = g.Side, k = std::sqrt(3.0) / 2 * a * g.Stretch;
    const bool flat = g.Orientation == Orientation::Vertical;
    const double t = g.Angle * 3.14159265358979323846 / 180, co = std::cos(t), si = std::sin(t);
    const double ux = flat ? 1.5 * a : 2 * k, uy = flat ? k : 0, vx = flat ? 0 : k,
                 vy = flat ? 2 * k : 1.5 * a;
    const double bx[2] = {ux * co - uy * si, vx * co - vy * si};
    const double by[2] = {ux * si + uy * co, vx * si + vy * co};
    const double det = bx[0] * by[1] - by[0] * bx[1];
    double sum = 0, worst = 0;
    long count = 0;
    for (std::int32_t i = 0; i < settings.HexesPerRow; ++i) {
        for (std::int32_t j = 0; j < settings.HexesPerColumn; ++j) {
            const RealPoint p = layout.Centre(i, j);
            if (p.X < 0 || p.Y < 0 || p.X >= c.Size || p.Y >= c.Size) continue;
            const double dx = p.X - g.CentreX, dy = p.Y - g.CentreY;
            const double f = std::round((dx * by[1] - dy * bx[1]) / det);
            const double h = std::round((bx[0] * dy - by[0] * dx) / det);
            const double e = std::hypot(g.CentreX + f * bx[0] + h * bx[1] - p.X,
                                        g.CentreY + f * by[0] + h * by[1] - p.Y);
            sum += e * e, worst = std::max(worst, e), ++count;
        }
    }
    std::printf("%d x %d, side %.2f: median %.0f ms (read and find); side %+.4f %%, angle %+.4f, "
                "stretch %+.5f, centres RMS %.3f px, worst %.3f px over %ld hexes\n",
                c.Size, c.Size, c.Map.Side, times[1], 100 * (g.Side / c.Map.Side - 1),
                g.Angle - c.Map.Angle, g.Stretch - c.Map.Stretch,
                std::sqrt(sum / std::max(1L, count)), worst, count);
}

} // namespace

void RunFindGridBench() {
    const MapCase cases[] = {
        {2000, Orientation::Vertical, {37.45, -11.5, -20.25, 0.8, 1.012}},
        {8000, Orientation::Horizontal, {61.3, -40.75, -12.5, -1.3, 0.988}},
    };
    for (const MapCase& c : cases) RunMapCase(c);
}

} // namespace cellweave
