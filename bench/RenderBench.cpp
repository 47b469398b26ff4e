// SPDX-License-Identifier: MIT
// Times the renderer on three grids, and on three with absurd typed values, and compares it with
// the cost of fresh memory and of saving. Each case runs in a child process of its own so that its
// peak resident memory is its own.
//   build/bench/cellweave-bench
#include "canvas/FontHandle.h"
#include "output/PngWriter.h"
#include "render/HexGeometry.h"
#include "render/HexGrid.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace cellweave;

namespace {

struct Case {
    const char* name;
    GridSettings settings;
    int fontDpi = 96;
};

constexpr int CaseCount = 6;

Case MakeCase(int index) {
    GridSettings s = DefaultSettings;
    switch (index) {
    // Values far beyond what the image shows, whose cost must follow the image, not the value.
    case 3:
        s.HexesPerRow = s.HexesPerColumn = 100;
        s.Sideless = true, s.StubSize = 0, s.LineThickness = 2147483647;
        return {"absurd: 100 x 100, sideless, thickness 2147483647, stubs 0", s};
    case 4:
        s.HexesPerRow = s.HexesPerColumn = 100, s.NumberFont.Size = 2304; // 3072 px
        return {"absurd: 100 x 100, 3072-pixel number font", s};
    case 5:
        return {"absurd: default grid, number font at 10000 dpi", s, 10000};
    case 0:
        return {"default 10 x 10, side 44", s};
    case 1:
        s.HexesPerRow = s.HexesPerColumn = 100;
        return {"100 x 100, side 44, smoothing and numbers", s};
    default:
        s.HexesPerRow = s.HexesPerColumn = 300;
        s.HexSide = 20;
        s.LineThickness = 3;
        s.Sideless = true;
        s.CenterMarkers = true;
        return {"300 x 300, side 20, thickness 3, sideless, markers", s};
    }
}

double Milliseconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since)
        .count();
}

// One fill of a freshly mapped buffer of the given size, the best way we know to get fresh
// pixel memory: an anonymous mapping advised for huge pages.
double FreshFillMilliseconds(std::size_t bytes) {
    const auto start = std::chrono::steady_clock::now();
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return -1;
    madvise(p, bytes, MADV_HUGEPAGE);
    std::memset(p, 0x5A, bytes);
    const double ms = Milliseconds(start);
    munmap(p, bytes);
    return ms;
}

struct PngSave {
    double ms = 0;
    long long bytes = 0;
    bool saved = false;
};

// Times one PNG save, with CELLWEAVE_THREADS set to `threads` for it, or as the environment has
// it (every core unless the user says otherwise) when null.
PngSave TimePngSave(const RasterImage& image, const char* threads) {
    const char* given = std::getenv("CELLWEAVE_THREADS");
    const std::string old = given != nullptr ? given : "";
    if (threads != nullptr) setenv("CELLWEAVE_THREADS", threads, 1);
    const std::string path = "/tmp/cellweave-bench-" + std::to_string(getpid()) + ".png";
    PngSave save;
    const auto start = std::chrono::steady_clock::now();
    save.saved = static_cast<bool>(WritePngFile(path, image));
    save.ms = Milliseconds(start);
    struct stat info {};
    if (stat(path.c_str(), &info) == 0) save.bytes = info.st_size;
    std::remove(path.c_str());
    if (threads != nullptr) {
        if (given != nullptr) {
            setenv("CELLWEAVE_THREADS", old.c_str(), 1);
        } else {
            unsetenv("CELLWEAVE_THREADS");
        }
    }
    return save;
}

// Times one rendering with CELLWEAVE_THREADS set to `threads` for it; the grid is let go before
// it returns, so the case's peak memory stays at one work image.
double TimeRender(const GridSettings& s, const std::shared_ptr<const FontHandle>& font,
                  const char* threads) {
    const char* given = std::getenv("CELLWEAVE_THREADS");
    const std::string old = given != nullptr ? given : "";
    setenv("CELLWEAVE_THREADS", threads, 1);
    NullRenderReporter reporter;
    HexGridRenderer renderer(reporter);
    const auto start = std::chrono::steady_clock::now();
    const int result = renderer.CreateHexGrid(s, font, s.HexesPerColumn, s.HexesPerRow);
    const double ms = Milliseconds(start);
    if (given != nullptr) {
        setenv("CELLWEAVE_THREADS", old.c_str(), 1);
    } else {
        unsetenv("CELLWEAVE_THREADS");
    }
    return result == 1 ? ms : -1;
}

void RunCase(int index) {
    const Case c = MakeCase(index);
    const GridSettings& s = c.settings;
    auto font =
        FontHandle::Create(s.NumberFont.Face, s.NumberFont.Size, s.NumberFont.Style, c.fontDpi);
    std::shared_ptr<const FontHandle> numberFont = font ? *font : nullptr;
    const HexGeometry g = ComputeHexGeometry(s, s.HexesPerColumn, s.HexesPerRow);
    const std::size_t workBytes = static_cast<std::size_t>(g.WorkWidth() * g.WorkHeight() * 4);
    const double fillMs = FreshFillMilliseconds(workBytes);
    // The grids a user draws, on one thread and on two.
    double oneThreadMs = 0, twoThreadsMs = 0;
    if (index < 3) {
        oneThreadMs = TimeRender(s, numberFont, "1");
        twoThreadsMs = TimeRender(s, numberFont, "2");
    }

    NullRenderReporter reporter;
    HexGridRenderer renderer(reporter);
    const auto start = std::chrono::steady_clock::now();
    const int result = renderer.CreateHexGrid(s, numberFont, s.HexesPerColumn, s.HexesPerRow);
    const double renderMs = Milliseconds(start);
    if (result != 1) {
        std::printf("%-52s  failed\n", c.name);
        return;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const RasterImage& image = *renderer.GridImage();
    const PngSave save = TimePngSave(image, nullptr);
    const PngSave oneThread = TimePngSave(image, "1");
    const double peakMb = usage.ru_maxrss / 1024.0;
    const double workMb = workBytes / 1048576.0;
    const double megapixels = static_cast<double>(image.PixelCount()) / 1e6;
    std::printf("%s\n  render %.1f ms, %.1f Mpx/s; fresh fill of the work image %.1f ms (render = "
                "%.2fx); PNG save %.1f ms%s (render = %.0f%% of it); peak %.1f MiB (%.2fx the "
                "work image of %.1f MiB)\n",
                c.name, renderMs, megapixels / (renderMs / 1000), fillMs, renderMs / fillMs,
                save.ms, save.saved ? "" : " FAILED", 100 * renderMs / save.ms, peakMb,
                peakMb / workMb, workMb);
    std::printf("  PNG save on 1 thread %.1f ms%s: all threads %.2fx as fast, file %+.2f %% "
                "(%lld vs %lld bytes)\n",
                oneThread.ms, oneThread.saved ? "" : " FAILED", oneThread.ms / save.ms,
                100.0 * (static_cast<double>(save.bytes) - static_cast<double>(oneThread.bytes)) /
                    static_cast<double>(oneThread.bytes),
                save.bytes, oneThread.bytes);
    if (index < 3) {
        std::printf("  render on 1 thread %.1f ms, on 2 threads %.1f ms: %.2fx as fast\n",
                    oneThreadMs, twoThreadsMs, oneThreadMs / twoThreadsMs);
    }
}

} // namespace

int main(int argc, char** argv) {
    // An argument 0 to 5 runs that case alone, in this process (for a profiler).
    if (argc > 1) {
        RunCase(std::atoi(argv[1]));
        return 0;
    }
    std::printf("%s\n", "Cellweave render benchmark (one run; ratios matter, not absolute times)");
    for (int i = 0; i < CaseCount; ++i) {
        std::fflush(stdout);
        const pid_t child = fork();
        if (child == 0) {
            RunCase(i);
            std::fflush(stdout);
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
    }
    return 0;
}
