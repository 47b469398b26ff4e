// SPDX-License-Identifier: MIT
// Opening a map: an 8000 x 8000 JPEG, written first with libjpeg-turbo at quality 90 in 4:2:0 (as
// cameras and image editors save), read through the picture reader as --onto and the map window
// read it, five times; the median and the peak resident memory.

#include "output/PictureReader.h"

#include <cstdio>
// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace cellweave {
namespace {

constexpr int Side = 8000;

// A map-like picture: smooth land colours with fine detail, so the JPEG is of a real map's size.
bool WriteMapJpeg(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = info.image_height = Side;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<std::uint8_t> row(Side * 3);
    std::uint32_t noise = 12345;
    while (info.next_scanline < info.image_height) {
        const double y = info.next_scanline;
        for (int x = 0; x < Side; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const double height =
                std::sin(x / 400.0) * std::cos(y / 300.0) + 0.3 * std::sin((x + y) / 57.0);
            const int grain = static_cast<int>(noise >> 28) - 8;
            row[x * 3] =
                static_cast<std::uint8_t>(std::clamp(120 + 60 * height + grain, 0.0, 255.0));
            row[x * 3 + 1] =
                static_cast<std::uint8_t>(std::clamp(140 + 50 * height + grain, 0.0, 255.0));
            row[x * 3 + 2] =
                static_cast<std::uint8_t>(std::clamp(90 - 40 * height + grain, 0.0, 255.0));
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return std::fclose(file) == 0;
}

} // namespace

void RunPictureBench() {
    char folder[] = "/tmp/cellweave-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) return;
    const std::string path = std::string(folder) + "/map.jpg";
    if (!WriteMapJpeg(path)) {
        std::printf("cannot write %s\n", path.c_str());
        return;
    }
    std::vector<double> times;
    for (int round = 0; round < 5; ++round) {
        const auto start = std::chrono::steady_clock::now();
        const Result<DecodedPicture> picture = ReadPictureFile(path, DefaultPictureLimits());
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        if (!picture) {
            std::printf("cannot read %s: %s\n", path.c_str(), picture.Error().c_str());
            break;
        }
        times.push_back(took.count());
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    long size = 0;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        std::fseek(file, 0, SEEK_END);
        size = std::ftell(file);
        std::fclose(file);
    }
    unlink(path.c_str());
    rmdir(folder);
    if (times.empty()) return;
    std::sort(times.begin(), times.end());
    std::printf("open an 8000 x 8000 JPEG (%.1f MB, quality 90, 4:2:0): median %.0f ms (%.0f to "
                "%.0f ms over %zu runs), peak %ld MiB\n",
                size / 1e6, times[times.size() / 2], times.front(), times.back(), times.size(),
                usage.ru_maxrss / 1024);
}

} // namespace cellweave
