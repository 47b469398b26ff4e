// SPDX-License-Identifier: MIT
// Times the renderer on three grids, and on three with absurd typed values, and compares it with
// the cost of fresh memory and of saving. Each case runs in a child process of its own so that its
// peak resident memory is its own. Two grids are also encoded into memory on one thread and on
// two, and rendered and saved in bands as cellweave-render does it, against a plain libpng write
// of the same pixels.
//   build/bench/cellweave-bench
//   build/bench/cellweave-bench encode    (those two grids alone, in rounds, as medians)
//   build/bench/cellweave-bench vector    (the 100 x 100 grid as PNG, SVG, PDF and a poster)
//   build/bench/cellweave-bench large     (the 1000 x 1000 grid in bands under 1 GiB; minutes)
//   build/bench/cellweave-bench picture   (opening an 8000 x 8000 JPEG, bench/PictureBench.cpp)
//   build/bench/cellweave-bench map       (the map window's redraw of a 1920 x 1080 view)
#include "bench/FindGridBench.h"
#include "canvas/FontHandle.h"
#include "common/WorkerThreads.h"
#include "export/BandedOutput.h"
#include "export/MapComposite.h"
#include "output/ImageStream.h"
#include "output/PngWriter.h"
#include "render/GridBands.h"
#include "render/HexGrid.h"
#include "render/HexLayout.h"
#include "vector/Poster.h"
#include "vector/VectorFile.h"

#include <png.h>

#include <algorithm>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace cellweave;

namespace {

struct Case {
    const char* name;
    GridSettings settings;
    int fontDpi = 96;
};

constexpr int CaseCount = 7;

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
    case 6:
        s.HexesPerRow = s.HexesPerColumn = 300;
        s.HexSide = 20;
        return {"300 x 300, side 20, smoothing and numbers", s};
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
// The CPU time of every thread of the process: what a redraw costs, however busy the machine.
double ProcessCpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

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

// Sets CELLWEAVE_THREADS for the renderers and encoders started while it lives; null leaves it as
// the environment has it (every core unless the user says otherwise).
class ThreadsVariable {
  public:
    explicit ThreadsVariable(const char* threads) : set_(threads != nullptr) {
        if (!set_) return;
        if (const char* given = std::getenv("CELLWEAVE_THREADS")) old_ = given, had_ = true;
        setenv("CELLWEAVE_THREADS", threads, 1);
    }
    ~ThreadsVariable() {
        if (!set_) return;
        if (had_) {
            setenv("CELLWEAVE_THREADS", old_.c_str(), 1);
        } else {
            unsetenv("CELLWEAVE_THREADS");
        }
    }

  private:
    bool set_;
    std::string old_;
    bool had_ = false;
};

struct PngSave {
    double ms = 0;
    long long bytes = 0;
    bool saved = false;
};

// Times one PNG save, with CELLWEAVE_THREADS set to `threads` for it, or as the environment has
// it (every core unless the user says otherwise) when null.
PngSave TimePngSave(const RasterImage& image, const char* threads) {
    const ThreadsVariable variable(threads);
    const std::string path = "/tmp/cellweave-bench-" + std::to_string(getpid()) + ".png";
    PngSave save;
    const auto start = std::chrono::steady_clock::now();
    save.saved = static_cast<bool>(WritePngFile(path, image));
    save.ms = Milliseconds(start);
    struct stat info {};
    if (stat(path.c_str(), &info) == 0) save.bytes = info.st_size;
    std::remove(path.c_str());
    return save;
}

// Times one rendering with CELLWEAVE_THREADS set to `threads` for it; the grid is let go before
// it returns, so the case's peak memory stays at one work image.
double TimeRender(const GridSettings& s, const std::shared_ptr<const FontHandle>& font,
                  const char* threads) {
    const ThreadsVariable variable(threads);
    NullRenderReporter reporter;
    HexGridRenderer renderer(reporter);
    const auto start = std::chrono::steady_clock::now();
    const int result = renderer.CreateHexGrid(s, font, s.HexesPerColumn, s.HexesPerRow);
    const double ms = Milliseconds(start);
    return result == 1 ? ms : -1;
}

// Counts what it is given: encoding into it times the encoder alone, without a disk.
class CountingSink final : public ByteSink {
  public:
    Status Write(const void*, std::size_t size) override {
        bytes += static_cast<long long>(size);
        return Status::Ok();
    }
    long long bytes = 0;
};

struct Encoding {
    double ms = 0;
    long long bytes = 0;
    bool ok = false;
};

Encoding TimeEncodePng(const RasterImage& image, const char* threads) {
    ThreadsVariable variable(threads);
    CountingSink sink;
    Encoding e;
    const auto start = std::chrono::steady_clock::now();
    e.ok = static_cast<bool>(EncodePng(image, sink));
    e.ms = Milliseconds(start);
    e.bytes = sink.bytes;
    return e;
}

void CountPngBytes(png_structp png, png_bytep, std::size_t size) {
    *static_cast<long long*>(png_get_io_ptr(png)) += static_cast<long long>(size);
}
void NoPngFlush(png_structp) {}

bool WriteWithLibpng(png_structp png, png_infop info, const RasterImage& image,
                     const std::vector<png_bytep>& rows, long long* bytes) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, bytes, CountPngBytes, NoPngFlush);
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.Width()),
                 static_cast<png_uint_32>(image.Height()), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    png_write_image(png, const_cast<png_bytepp>(rows.data()));
    png_write_end(png, nullptr);
    return true;
}

// The floor of one stream: libpng alone, filter None, level 9, on rows already in its byte order
// (the opaque image's alpha is set beforehand, outside the time).
Encoding TimePlainLibpng(const RasterImage& image) {
    std::vector<std::uint8_t> packed;
    std::vector<png_bytep> rows(static_cast<std::size_t>(image.Height()));
    const std::size_t rowBytes = static_cast<std::size_t>(image.Width()) * 4;
    if (!image.HasAlpha()) {
        packed.resize(rowBytes * static_cast<std::size_t>(image.Height()));
        for (int y = 0; y < image.Height(); ++y) {
            for (int x = 0; x < image.Width(); ++x) {
                const Color c = image.Row(y)[x];
                std::uint8_t* p = &packed[static_cast<std::size_t>(y) * rowBytes + 4 * x];
                p[0] = static_cast<std::uint8_t>(RedOf(c));
                p[1] = static_cast<std::uint8_t>(GreenOf(c));
                p[2] = static_cast<std::uint8_t>(BlueOf(c));
                p[3] = 255;
            }
        }
    }
    for (int y = 0; y < image.Height(); ++y) {
        rows[static_cast<std::size_t>(y)] =
            image.HasAlpha() ? reinterpret_cast<png_bytep>(const_cast<Color*>(image.Row(y)))
                             : &packed[static_cast<std::size_t>(y) * rowBytes];
    }
    Encoding e;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    const auto start = std::chrono::steady_clock::now();
    e.ok = WriteWithLibpng(png, info, image, rows, &e.bytes);
    e.ms = Milliseconds(start);
    png_destroy_write_struct(&png, &info);
    return e;
}

// Render + save as cellweave-render does it: the grid drawn in bands of 512 rows, each band
// compressed while the next is drawn, on `threads` threads, into a counting sink. Run in a child
// process of its own, so that its peak memory is its own.
struct BandedSave {
    double ms = -1;
    long long bytes = 0;
    double peakMiB = 0;
};

BandedSave TimeRenderAndSaveInBands(const GridSettings& s,
                                    const std::shared_ptr<const FontHandle>& font, int threads) {
    auto* shared = static_cast<BandedSave*>(mmap(
        nullptr, sizeof(BandedSave), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    if (shared == MAP_FAILED) return {};
    *shared = BandedSave{};
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        ThreadsVariable variable(std::to_string(threads).c_str());
        CountingSink sink;
        const auto start = std::chrono::steady_clock::now();
        auto painter = GridBandPainter::Create(*HexLayout::Create(s), font);
        auto writer =
            painter ? CreatePngStreamOnThreads(sink, painter->GridWidth(), painter->GridHeight(),
                                               PixelFormat::Rgba8888, {}, threads)
                    : Result<std::unique_ptr<ImageStreamWriter>>::Failure("no grid");
        const bool ok = writer && WriteGridInBands(*painter, **writer, 512);
        const double ms = Milliseconds(start);
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        if (ok) *shared = {ms, sink.bytes, usage.ru_maxrss / 1024.0};
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    const BandedSave result = *shared;
    munmap(shared, sizeof(BandedSave));
    return result;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The encoders on the rendered image, and render + save in bands from the settings (peaks: the
// peak memory of one run of each, from a process that held no image), against the floor, in
// `rounds` rounds that take turns, so that a slow spell of this shared machine falls on all of them
// alike; medians of each, and their ratios.
void ReportEncodings(const RasterImage& image, const GridSettings& s,
                     const std::shared_ptr<const FontHandle>& font,
                     const std::pair<BandedSave, BandedSave>& peaks, int rounds) {
    std::vector<double> floorMs, oneMs, twoMs, bandsOneMs, bandsTwoMs;
    Encoding floor, one, two;
    BandedSave bandsOne, bandsTwo;
    bool ok = true;
    for (int round = 0; round < rounds; ++round) {
        floor = TimePlainLibpng(image);
        one = TimeEncodePng(image, "1");
        two = TimeEncodePng(image, "2");
        bandsOne = TimeRenderAndSaveInBands(s, font, 1);
        bandsTwo = TimeRenderAndSaveInBands(s, font, 2);
        ok = ok && floor.ok && one.ok && two.ok && bandsOne.ms >= 0 && bandsTwo.ms >= 0;
        floorMs.push_back(floor.ms), oneMs.push_back(one.ms), twoMs.push_back(two.ms);
        bandsOneMs.push_back(bandsOne.ms), bandsTwoMs.push_back(bandsTwo.ms);
    }
    const double f = Median(floorMs);
    const auto change = [](long long bytes, long long base) {
        return 100.0 * static_cast<double>(bytes - base) / static_cast<double>(base);
    };
    const std::string rounded =
        rounds == 1 ? "one round" : "medians of " + std::to_string(rounds) + " rounds";
    std::printf("  %d x %d (%.1f MiB of pixels), into memory; %s%s:\n", image.Width(),
                image.Height(), static_cast<double>(image.ByteCount()) / 1048576.0, rounded.c_str(),
                ok ? "" : ", SOME FAILED");
    std::printf("    plain libpng, filter None, level 9 (floor)  %8.1f ms  %lld bytes\n", f,
                floor.bytes);
    std::printf("    EncodePng, 1 thread                         %8.1f ms  %lld bytes  %.2f x "
                "floor\n",
                Median(oneMs), one.bytes, Median(oneMs) / f);
    std::printf("    EncodePng, 2 threads                        %8.1f ms  %lld bytes  %.2f x "
                "floor\n",
                Median(twoMs), two.bytes, Median(twoMs) / f);
    std::printf("    render + save in bands, 1 thread            %8.1f ms  %lld bytes  %.2f x "
                "floor, peak %.0f MiB\n",
                Median(bandsOneMs), bandsOne.bytes, Median(bandsOneMs) / f, peaks.first.peakMiB);
    std::printf("    render + save in bands, 2 threads           %8.1f ms  %lld bytes  %.2f x "
                "floor, peak %.0f MiB\n",
                Median(bandsTwoMs), bandsTwo.bytes, Median(bandsTwoMs) / f, peaks.second.peakMiB);
    std::printf("    file on 2 threads %+.3f %% against the floor's; rounds of render + save on 2 "
                "threads / floor:",
                change(bandsTwo.bytes, floor.bytes));
    for (int round = 0; round < rounds; ++round)
        std::printf(" %.2f", bandsTwoMs[round] / floorMs[round]);
    std::printf("\n");
}

void RunCase(int index, bool encodeOnly = false) {
    const Case c = MakeCase(index);
    const GridSettings& s = c.settings;
    auto font =
        FontHandle::Create(s.NumberFont.Face, s.NumberFont.Size, s.NumberFont.Style, c.fontDpi);
    std::shared_ptr<const FontHandle> numberFont = font ? *font : nullptr;
    // Peak memory of render + save in bands, measured before this process holds any image: a
    // child forked later would start from the rendered grid's pages.
    std::pair<BandedSave, BandedSave> bandedPeaks;
    if (index == 1 || index == 6) {
        bandedPeaks = {TimeRenderAndSaveInBands(s, numberFont, 1),
                       TimeRenderAndSaveInBands(s, numberFont, 2)};
    }
    const HexGeometry g = HexLayout::Create(s)->Geometry();
    const std::size_t workBytes = static_cast<std::size_t>(g.WorkWidth() * g.WorkHeight() * 4);
    const double fillMs = FreshFillMilliseconds(workBytes);
    // The grids a user draws, on one thread and on two.
    double oneThreadMs = 0, twoThreadsMs = 0;
    if (!encodeOnly && (index < 3 || index == 6)) {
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
    if (encodeOnly) {
        std::printf("%s\n", c.name);
        ReportEncodings(image, s, numberFont, bandedPeaks, index == 1 ? 5 : 3);
        return;
    }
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
    if (index < 3 || index == 6) {
        std::printf("  render on 1 thread %.1f ms, on 2 threads %.1f ms: %.2fx as fast\n",
                    oneThreadMs, twoThreadsMs, oneThreadMs / twoThreadsMs);
    }
    if (index == 1 || index == 6) ReportEncodings(image, s, numberFont, bandedPeaks, 1);
}

} // namespace

// A plain libpng stream in steps, each with its own jump target and nothing to destroy in it.
bool StartPlainPng(png_structp png, png_infop info, std::int64_t width, std::int64_t height,
                   long long* bytes) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, bytes, CountPngBytes, NoPngFlush);
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    return true;
}

bool WritePlainRows(png_structp png, const RasterImage& band) {
    if (setjmp(png_jmpbuf(png))) return false;
    for (int y = 0; y < band.Height(); ++y)
        png_write_row(png, reinterpret_cast<png_const_bytep>(band.Row(y)));
    return true;
}

bool EndPlainPng(png_structp png) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_write_end(png, nullptr);
    return true;
}

// The 1000 x 1000 grid at side 44 (66,023 x 76,043 pixels, 20 GB as RGBA) drawn in bands that a
// budget of 1 GiB allows and streamed into a PNG that is only counted, as cellweave-render does it,
// on `threads` threads; or (threads 0) the same bands into a plain libpng single stream whose time
// alone is counted, the floor.
void RunLargeGrid(int threads) {
    GridSettings s = DefaultSettings;
    s.HexesPerRow = s.HexesPerColumn = 1000;
    const ThreadsVariable variable(std::to_string(std::max(threads, 1)).c_str());
    auto font = FontHandle::Create(s.NumberFont.Face, s.NumberFont.Size, s.NumberFont.Style, 96);
    const HexLayout layout = *HexLayout::Create(s);
    auto painter = GridBandPainter::Create(layout, font ? *font : nullptr);
    if (!painter) return;
    const std::int64_t width = painter->GridWidth(), height = painter->GridHeight();
    constexpr std::uint64_t Budget = std::uint64_t{1} << 30;
    const BandPlan plan =
        PlanBands(layout, Budget, threads > 0 ? PngStreamMemoryBytes(width, threads) : 0);
    CountingSink sink;
    const auto start = std::chrono::steady_clock::now();
    if (threads > 0) {
        auto writer =
            CreatePngStreamOnThreads(sink, width, height, PixelFormat::Rgba8888, {}, threads);
        const bool ok = writer && WriteGridInBands(*painter, **writer, plan.BandRows);
        const double ms = Milliseconds(start);
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("  render + save in bands of %lld rows, %d thread%s: %.1f s%s, %lld bytes, "
                    "peak %.0f MiB\n",
                    static_cast<long long>(plan.BandRows), threads, threads == 1 ? "" : "s",
                    ms / 1000, ok ? "" : " FAILED", sink.bytes, usage.ru_maxrss / 1024.0);
        return;
    }
    double drawingMs = 0;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    bool ok = StartPlainPng(png, info, width, height, &sink.bytes);
    std::unique_ptr<RasterImage> band;
    for (std::int64_t top = 0; ok && top < height; top += plan.BandRows) {
        const std::int64_t rows = std::min(plan.BandRows, height - top);
        const auto drawing = std::chrono::steady_clock::now();
        if (!band || band->Height() != rows) {
            band.reset();
            band = CreateRasterImage(width, rows, PixelFormat::Rgba8888);
        }
        ok = band && painter->DrawBand(*band, top);
        drawingMs += Milliseconds(drawing);
        ok = ok && WritePlainRows(png, *band);
    }
    ok = ok && EndPlainPng(png);
    png_destroy_write_struct(&png, &info);
    std::printf("  plain libpng single stream of the same pixels (floor): %.1f s%s, %lld bytes\n",
                (Milliseconds(start) - drawingMs) / 1000, ok ? "" : " FAILED", sink.bytes);
}

// The 100 x 100 grid as PNG, SVG and PDF, each into memory.
void RunVectorComparison() {
    GridSettings s = DefaultSettings;
    s.HexesPerRow = s.HexesPerColumn = 100;
    auto font = FontHandle::Create(s.NumberFont.Face, s.NumberFont.Size, s.NumberFont.Style, 96);
    const std::shared_ptr<const FontHandle> numberFont = font ? *font : nullptr;
    std::printf("100 x 100, side 44, smoothing and numbers, into memory:\n");
    {
        NullRenderReporter reporter;
        HexGridRenderer renderer(reporter);
        CountingSink sink;
        const auto start = std::chrono::steady_clock::now();
        const bool ok = renderer.CreateHexGrid(s, numberFont, 100, 100) == 1 &&
                        EncodePng(*renderer.GridImage(), sink);
        std::printf("  PNG (render + encode)  %8.1f ms%s  %lld bytes\n", Milliseconds(start),
                    ok ? "" : " FAILED", sink.bytes);
    }
    for (const VectorFormat format : {VectorFormat::Svg, VectorFormat::Pdf}) {
        CountingSink sink;
        const auto start = std::chrono::steady_clock::now();
        const bool ok =
            static_cast<bool>(EncodeVectorGrid(sink, format, *HexLayout::Create(s), numberFont));
        std::printf("  %s                    %8.1f ms%s  %lld bytes\n",
                    format == VectorFormat::Svg ? "SVG" : "PDF", Milliseconds(start),
                    ok ? "" : " FAILED", sink.bytes);
    }
    // The SVG for editing: each group drawn by cairo on its own, then joined with libxml2.
    for (const SvgStructure structure :
         {SvgStructure{true, false, false}, SvgStructure{true, true, false},
          SvgStructure{true, true, true}}) {
        CountingSink sink;
        const auto start = std::chrono::steady_clock::now();
        const bool ok = static_cast<bool>(EncodeVectorGrid(
            sink, VectorFormat::Svg, *HexLayout::Create(s), numberFont, 96, structure));
        const char* kind = structure.TextLabels ? "+ text"
                           : structure.HexPaths ? "+ hexes"
                                                : "groups";
        std::printf("  SVG for editing, %-8s %8.1f ms%s  %lld bytes\n", kind, Milliseconds(start),
                    ok ? "" : " FAILED", sink.bytes);
    }
    // A poster at 16 mm across flats (a side of 110 pixels at 300 ppi) on A4, with 10 mm margins
    // and 6 mm of overlap.
    GridSettings posterSettings = s;
    posterSettings.HexSide = 110;
    const HexLayout poster = *HexLayout::Create(posterSettings);
    const double mm = 72 / 25.4;
    const Result<PosterLayout> layout =
        ComputePosterLayout({210 * mm, 297 * mm, 10 * mm, 6 * mm}, poster, 300);
    if (!layout) return;
    CountingSink sink;
    const auto start = std::chrono::steady_clock::now();
    const bool ok = static_cast<bool>(EncodePoster(sink, poster, numberFont, 300, *layout));
    std::printf("  poster at 16 mm on A4  %8.1f ms%s  %lld bytes, %d pages\n", Milliseconds(start),
                ok ? "" : " FAILED", sink.bytes, 1 + layout->TileCount());
}

// What the map window does after a change: the composite made again from the settings and the
// 1920 x 1080 pixels its view shows at 100 % composed, over an 8000 x 8000 picture with the
// 100 x 100 grid (side 44, numbers). Medians of rounds, each after a change of the origin.
void RunMapView() {
    GridSettings s = DefaultSettings;
    s.HexesPerRow = s.HexesPerColumn = 100;
    auto font = FontHandle::Create(s.NumberFont.Face, s.NumberFont.Size, s.NumberFont.Style, 96);
    const std::shared_ptr<const FontHandle> numberFont = font ? *font : nullptr;
    auto picture = CreateRasterImage(8000, 8000, PixelFormat::Rgbx8888);
    if (picture == nullptr) return;
    for (int y = 0; y < picture->Height(); ++y)
        for (int x = 0; x < picture->Width(); ++x)
            picture->Row(y)[x] =
                MakeColor(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                          static_cast<std::uint8_t>(x ^ y), 0);
    std::printf("map view 1920 x 1080 over 8000 x 8000, 100 x 100 grid, side 44, numbers:\n");
    const struct {
        const char* name;
        MapPlacement placement;
    } cases[] = {{"integer layout    ", {44, 0, 0, 0, 1}},
                 {"real-valued layout", {43.87, 12.5, 7.25, 0.8, 1}}};
    for (const auto& c : cases) {
        MapScratch scratch; // kept by the view from one redraw to the next
        std::vector<double> times, composing, cpu;
        bool ok = true;
        for (int round = 0; round < 15; ++round) {
            MapPlacement moved = c.placement;
            moved.OriginX += round; // a change, as an arrow key makes it
            const double cpuStart = ProcessCpuMilliseconds();
            const auto start = std::chrono::steady_clock::now();
            Result<HexLayout> layout = MapLayout(s, moved);
            Result<MapComposite> composite =
                layout ? MapComposite::Create(*layout, numberFont, picture.get(),
                                              static_cast<std::int64_t>(moved.OriginX),
                                              static_cast<std::int64_t>(moved.OriginY))
                       : Result<MapComposite>::Failure(layout.Error());
            const auto made = std::chrono::steady_clock::now();
            ok = ok && composite && composite->Compose({3000, 3000, 1920, 1080}, scratch);
            times.push_back(Milliseconds(start));
            composing.push_back(Milliseconds(made));
            cpu.push_back(ProcessCpuMilliseconds() - cpuStart);
        }
        // The first redraw makes the view's buffers, as the window's first paint does; every
        // later one draws into them again.
        const double first = times.front();
        times.erase(times.begin());
        std::sort(times.begin(), times.end());
        std::sort(composing.begin(), composing.end());
        std::sort(cpu.begin(), cpu.end());
        std::printf("  %s  median %7.1f ms (composing the view %6.1f ms), worst %7.1f ms after a "
                    "change (first, with fresh buffers, %6.1f ms), CPU time of all threads "
                    "%6.1f ms%s\n",
                    c.name, times[times.size() / 2], composing[composing.size() / 2], times.back(),
                    first, cpu[cpu.size() / 2], ok ? "" : " FAILED");
    }
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) == 3)
        std::printf("  load average %.1f, %.1f, %.1f; drawn on %d threads (the CPUs this process "
                    "may use; taskset -c 0,1 gives two)\n",
                    load[0], load[1], load[2], WorkerThreads());
}

// Runs each in a child process of its own, so that its peak memory is its own.
template <class Run> void InChild(Run run) {
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        run();
        std::fflush(stdout);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
}

namespace cellweave {
void RunPictureBench();
}

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "picture") == 0) {
        InChild(RunPictureBench);
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "large") == 0) {
        std::printf("1000 x 1000, side 44, smoothing and numbers, under a budget of 1 GiB:\n");
        for (const int threads : {1, 2, 0}) InChild([threads] { RunLargeGrid(threads); });
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "findgrid") == 0) {
        InChild(RunFindGridBench);
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "map") == 0) {
        InChild(RunMapView);
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "vector") == 0) {
        InChild(RunVectorComparison);
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "encode") == 0) {
        for (const int index : {1, 6}) {
            std::fflush(stdout);
            const pid_t child = fork();
            if (child == 0) {
                RunCase(index, true);
                std::fflush(stdout);
                _exit(0);
            }
            int status = 0;
            waitpid(child, &status, 0);
        }
        return 0;
    }
    // An argument 0 to 6 runs that case alone, in this process (for a profiler).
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
