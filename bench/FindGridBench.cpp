// SPDX-License-Identifier: MIT
// cellweave-bench findgrid: a map of 2000 x 2000 and one of 8000 x 8000 pixels with a printed
// grid, saved as PNG (and the large one as JPEG too, as scans are mostly kept), then read and
// searched as `cellweave-render --find-grid` does, timed in wall and in CPU time.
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
#include <ctime>
#include <filesystem>
#include <vector>
// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>

namespace cellweave {
namespace {

enum class MapFormat { Png, Jpeg };

struct MapCase {
    int Size;
    Orientation Orient;
    MapPlacement Map;
    MapFormat Format = MapFormat::Png;
};

// Quality 90 in 4:2:0, as cameras and image editors save.
Status WriteJpegFile(const std::string& path, const RasterImage& image) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return Status::Failure("cannot open");
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(image.Width());
    info.image_height = static_cast<JDIMENSION>(image.Height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(image.Width()) * 3);
    while (info.next_scanline < info.image_height) {
        const Color* pixels = image.Row(static_cast<int>(info.next_scanline));
        for (int x = 0; x < image.Width(); ++x) {
            row[x * 3] = static_cast<JSAMPLE>(RedOf(pixels[x]));
            row[x * 3 + 1] = static_cast<JSAMPLE>(GreenOf(pixels[x]));
            row[x * 3 + 2] = static_cast<JSAMPLE>(BlueOf(pixels[x]));
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return std::fclose(file) == 0 ? Status::Ok() : Status::Failure("cannot write");
}

// Of both threads: on a machine shared with other builds the wall time says more of them than of
// the finder.
double CpuMilliseconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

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
                              ("cellweave-findgrid-bench-" + std::to_string(c.Size) +
                               (c.Format == MapFormat::Png ? ".png" : ".jpg")))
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
        if (const Status written =
                c.Format == MapFormat::Png ? WritePngFile(path, *map) : WriteJpegFile(path, *map);
            !written) {
            std::printf("cannot write %s: %s\n", path.c_str(), written.Error().c_str());
            return;
        }
    }
    std::vector<double> times;
    std::optional<FoundGrid> found;
    const char* format = c.Format == MapFormat::Png ? "PNG" : "JPEG";
    for (int round = 0; round < 3; ++round) {
        const double cpuStart = CpuMilliseconds();
        const auto start = std::chrono::steady_clock::now();
        Result<std::unique_ptr<RasterImage>> picture = ReadPicture(path);
        if (!picture) {
            std::printf("cannot read %s: %s\n", path.c_str(), picture.Error().c_str());
            return;
        }
        const auto read = std::chrono::steady_clock::now();
        const double cpuRead = CpuMilliseconds();
        Result<std::optional<FoundGrid>> search = FindHexGrid(**picture);
        if (!search) {
            std::printf("cannot search %s: %s\n", path.c_str(), search.Error().c_str());
            return;
        }
        found = *search;
        const auto end = std::chrono::steady_clock::now();
        const double cpuEnd = CpuMilliseconds();
        times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        std::printf(
            "  %d x %d %s: read %.0f ms (CPU %.0f ms), find %.0f ms (CPU %.0f ms)\n", c.Size,
            c.Size, format, std::chrono::duration<double, std::milli>(read - start).count(),
            cpuRead - cpuStart, std::chrono::duration<double, std::milli>(end - read).count(),
            cpuEnd - cpuRead);
    }
    std::filesystem::remove(path);
    std::sort(times.begin(), times.end());
    if (!found) {
        std::printf("%d x %d %s: no hex grid found (median %.0f ms)\n", c.Size, c.Size, format,
                    times[1]);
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
    std::printf("%d x %d %s, side %.2f: median %.0f ms (read and find); side %+.4f %%, angle "
                "%+.4f, stretch %+.5f, centres RMS %.3f px, worst %.3f px over %ld hexes\n",
                c.Size, c.Size, format, c.Map.Side, times[1], 100 * (g.Side / c.Map.Side - 1),
                g.Angle - c.Map.Angle, g.Stretch - c.Map.Stretch,
                std::sqrt(sum / std::max(1L, count)), worst, count);
}

} // namespace

void RunFindGridBench() {
    const MapCase cases[] = {
        {2000, Orientation::Vertical, {37.45, -11.5, -20.25, 0.8, 1.012}},
        {8000, Orientation::Horizontal, {61.3, -40.75, -12.5, -1.3, 0.988}},
        {8000, Orientation::Horizontal, {61.3, -40.75, -12.5, -1.3, 0.988}, MapFormat::Jpeg},
    };
    for (const MapCase& c : cases) RunMapCase(c);
}

} // namespace cellweave
