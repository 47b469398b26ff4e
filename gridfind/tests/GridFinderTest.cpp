// SPDX-License-Identifier: MIT
// Pictures made here with known geometry: grids drawn by the vector painter over backgrounds,
// degraded, tiles without lines, and pictures that hold no hex grid at all.
#include "gridfind/GridFinder.h"

#include "export/PictureUnderlay.h"
#include "render/HexLayout.h"
#include "testing/Sanitizers.h"
#include "testing/ScratchFiles.h"
#include "vector/VectorRaster.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <jpeglib.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace cellweave {
namespace {

constexpr double Pi = 3.14159265358979323846;

enum class Background { Plain, Gradient, Noise, Blotches };

std::unique_ptr<RasterImage> MakeBackground(int w, int h, Background kind, unsigned seed) {
    std::unique_ptr<RasterImage> image = CreateRasterImage(w, h, PixelFormat::Rgba8888);
    std::mt19937 random(seed);
    struct Blob {
        double x, y, r, red, green, blue;
    };
    std::vector<Blob> blobs;
    std::uniform_real_distribution<double> unit(0, 1);
    for (int k = 0; k < 14; ++k)
        blobs.push_back({unit(random) * w, unit(random) * h, 20 + unit(random) * w / 5,
                         unit(random) * 120 - 60, unit(random) * 120 - 60,
                         unit(random) * 120 - 60});
    std::normal_distribution<double> noise(0, 18);
    for (int y = 0; y < h; ++y) {
        Color* row = image->Row(y);
        for (int x = 0; x < w; ++x) {
            double r = 225, g = 215, b = 180;
            if (kind == Background::Gradient) {
                r = 120 + 120.0 * x / w, g = 200 - 80.0 * y / h, b = 90 + 60.0 * (x + y) / (w + h);
            } else if (kind == Background::Noise) {
                const double n = noise(random);
                r += n, g += n, b += n;
            } else if (kind == Background::Blotches) {
                for (const Blob& blob : blobs) {
                    const double d2 = (x - blob.x) * (x - blob.x) + (y - blob.y) * (y - blob.y);
                    const double f = std::exp(-d2 / (2 * blob.r * blob.r));
                    r += f * blob.red, g += f * blob.green, b += f * blob.blue;
                }
            }
            auto c = [](double v) { return static_cast<unsigned>(std::clamp(v, 0.0, 255.0)); };
            row[x] = MakeColor(c(r), c(g), c(b));
        }
    }
    return image;
}

// A grid of lines or of coloured hexes with known placement.
struct GridCase {
    const char* Name;
    Orientation Orient;
    double Side, Angle, Stretch;
    int Width, Height;
    Background Ground;
    Color Line;
    int Thickness;
    bool Tiles = false;      // hexes filled with terrain colours, no lines
    double Cover = 0;        // the share of the picture hidden under boxes
    bool HalveAfter = false; // drawn at twice the size and averaged down
    int JpegQuality = 0;     // saved as JPEG at this quality and read back
};

// The picture through libjpeg-turbo at a quality and back, as a scanned map saved as JPEG.
std::unique_ptr<RasterImage> ThroughJpeg(const RasterImage& picture, int quality) {
    const int w = picture.Width(), h = picture.Height();
    std::vector<unsigned char> rgb(static_cast<std::size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Color c = picture.Row(y)[x];
            unsigned char* p = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
            p[0] = static_cast<unsigned char>(RedOf(c));
            p[1] = static_cast<unsigned char>(GreenOf(c));
            p[2] = static_cast<unsigned char>(BlueOf(c));
        }
    jpeg_compress_struct out{};
    jpeg_error_mgr errors{};
    out.err = jpeg_std_error(&errors);
    jpeg_create_compress(&out);
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&out, &bytes, &size);
    out.image_width = static_cast<JDIMENSION>(w);
    out.image_height = static_cast<JDIMENSION>(h);
    out.input_components = 3;
    out.in_color_space = JCS_RGB;
    jpeg_set_defaults(&out);
    jpeg_set_quality(&out, quality, TRUE);
    jpeg_start_compress(&out, TRUE);
    while (out.next_scanline < out.image_height) {
        JSAMPROW row = &rgb[static_cast<std::size_t>(out.next_scanline) * w * 3];
        jpeg_write_scanlines(&out, &row, 1);
    }
    jpeg_finish_compress(&out);
    jpeg_destroy_compress(&out);

    jpeg_decompress_struct in{};
    in.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&in);
    jpeg_mem_src(&in, bytes, size);
    jpeg_read_header(&in, TRUE);
    in.out_color_space = JCS_RGB;
    jpeg_start_decompress(&in);
    std::unique_ptr<RasterImage> back = CreateRasterImage(w, h, PixelFormat::Rgba8888);
    std::vector<unsigned char> line(static_cast<std::size_t>(w) * 3);
    while (in.output_scanline < in.output_height) {
        const int y = static_cast<int>(in.output_scanline);
        JSAMPROW row = line.data();
        jpeg_read_scanlines(&in, &row, 1);
        for (int x = 0; x < w; ++x)
            back->Row(y)[x] = MakeColor(line[x * 3], line[x * 3 + 1], line[x * 3 + 2]);
    }
    jpeg_finish_decompress(&in);
    jpeg_destroy_decompress(&in);
    std::free(bytes);
    return back;
}

struct Truth {
    Orientation Orient;
    double Side, Angle, Stretch;
    std::vector<RealPoint> Centres; // every hex centre inside the picture
};

GridSettings SettingsFor(Orientation o, int thickness, Color line) {
    GridSettings s;
    s.Orientation = o;
    s.Numbering = false;
    s.LineThickness = thickness;
    s.ColorAt(ColorIndex::Line) = line;
    return s;
}

std::unique_ptr<RasterImage> MakeGridPicture(const GridCase& c, Truth& truth) {
    const int scale = c.HalveAfter ? 2 : 1;
    const int w = c.Width * scale, h = c.Height * scale;
    const MapPlacement map{c.Side * scale, -0.37 * c.Side * scale, -0.61 * c.Side * scale, c.Angle,
                           c.Stretch};
    GridSettings settings = SettingsFor(c.Orient, c.Thickness * scale, c.Line);
    const FitCounts fit = FitMapGridToPicture(settings, map, w, h);
    settings.HexesPerRow = fit.HexesPerRow + 1, settings.HexesPerColumn = fit.HexesPerColumn + 1;
    const HexLayout layout = *HexLayout::CreateOnMap(settings, map);
    std::unique_ptr<RasterImage> picture = MakeBackground(w, h, c.Ground, 7);
    std::vector<RealPoint> centres;
    for (std::int32_t i = -1; i <= settings.HexesPerRow; ++i)
        for (std::int32_t j = -1; j <= settings.HexesPerColumn; ++j)
            centres.push_back(layout.Centre(i, j));
    if (c.Tiles) {
        const Color terrain[] = {MakeColor(70, 140, 60), MakeColor(200, 190, 120),
                                 MakeColor(60, 90, 170), MakeColor(120, 110, 100),
                                 MakeColor(30, 100, 40), MakeColor(230, 230, 235)};
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                std::size_t nearest = 0;
                double best = 1e300;
                for (std::size_t k = 0; k < centres.size(); ++k) {
                    const double d = std::hypot(centres[k].X - (x + 0.5), centres[k].Y - (y + 0.5));
                    if (d < best) best = d, nearest = k;
                }
                picture->Row(y)[x] = terrain[(nearest * 2654435761u >> 7) % 6];
            }
        }
    } else {
        const Result<std::unique_ptr<RasterImage>> grid = RasterizeGrid(layout, nullptr, w, h);
        EXPECT_TRUE(grid) << grid.Error();
        EXPECT_TRUE(LayGridOnto(*picture, **grid, 0, 0));
    }
    if (c.Cover > 0) {
        // A legend box in a corner and a few labels, of about the share asked.
        const int boxW = static_cast<int>(w * std::sqrt(c.Cover * 0.8)), boxH = boxW * h / w;
        std::mt19937 random(3);
        auto fill = [&](int x0, int y0, int bw, int bh, Color colour) {
            for (int y = std::max(0, y0); y < std::min(h, y0 + bh); ++y)
                for (int x = std::max(0, x0); x < std::min(w, x0 + bw); ++x)
                    picture->Row(y)[x] = colour;
        };
        fill(w - boxW, h - boxH, boxW, boxH, MakeColor(250, 248, 240));
        std::uniform_int_distribution<int> px(0, w - 1), py(0, h - 1);
        for (int k = 0; k < 8; ++k)
            fill(px(random), py(random), w / 8, h / 30, MakeColor(30, 30, 30));
    }
    if (c.HalveAfter) {
        std::unique_ptr<RasterImage> small =
            CreateRasterImage(c.Width, c.Height, PixelFormat::Rgba8888);
        for (int y = 0; y < c.Height; ++y) {
            for (int x = 0; x < c.Width; ++x) {
                unsigned sum[3] = {};
                for (int k = 0; k < 4; ++k) {
                    const Color p = picture->Row(2 * y + k / 2)[2 * x + k % 2];
                    sum[0] += RedOf(p), sum[1] += GreenOf(p), sum[2] += BlueOf(p);
                }
                small->Row(y)[x] = MakeColor((sum[0] + 2) / 4, (sum[1] + 2) / 4, (sum[2] + 2) / 4);
            }
        }
        picture = std::move(small);
    }
    if (c.JpegQuality > 0) picture = ThroughJpeg(*picture, c.JpegQuality);
    truth = {c.Orient, c.Side, c.Angle, c.Stretch, {}};
    for (const RealPoint& p : centres)
        if (p.X >= 0 && p.Y >= 0 && p.X < w && p.Y < h)
            truth.Centres.push_back({p.X / scale, p.Y / scale});
    return picture;
}

// The found lattice's centre nearest a point, from the answer alone.
RealPoint NearestFoundCentre(const FoundGrid& g, RealPoint p) {
    const double a = g.Side, c = std::sqrt(3.0) / 2 * a * g.Stretch;
    const bool flat = g.Orientation == Orientation::Vertical;
    const double ux = flat ? 1.5 * a : 2 * c, uy = flat ? c : 0;
    const double vx = flat ? 0 : c, vy = flat ? 2 * c : 1.5 * a;
    const double t = g.Angle * Pi / 180, co = std::cos(t), si = std::sin(t);
    const double bx[2] = {ux * co - uy * si, vx * co - vy * si};
    const double by[2] = {ux * si + uy * co, vx * si + vy * co};
    const double det = bx[0] * by[1] - by[0] * bx[1];
    const double dx = p.X - g.CentreX, dy = p.Y - g.CentreY;
    const double f = (dx * by[1] - dy * bx[1]) / det, h = (bx[0] * dy - by[0] * dx) / det;
    RealPoint best{};
    double bestD = 1e300;
    for (double m = std::floor(f) - 1; m <= std::floor(f) + 2; ++m)
        for (double n = std::floor(h) - 1; n <= std::floor(h) + 2; ++n) {
            const RealPoint q{g.CentreX + m * bx[0] + n * bx[1], g.CentreY + m * by[0] + n * by[1]};
            const double d = std::hypot(q.X - p.X, q.Y - p.Y);
            if (d < bestD) bestD = d, best = q;
        }
    return best;
}

const GridCase GridCases[] = {
    {"flat, plain, thin black", Orientation::Vertical, 30, 0, 1, 320, 280, Background::Plain,
     MakeColor(0, 0, 0), 1},
    {"pointy, plain, side 12", Orientation::Horizontal, 12, 0.5, 1, 240, 220, Background::Plain,
     MakeColor(20, 20, 20), 1},
    {"pointy, side 12.5, thin over noise", Orientation::Horizontal, 12.5, -0.6, 0.985, 300, 260,
     Background::Noise, MakeColor(10, 10, 10), 1},
    {"flat, turned, stretched, gradient, red", Orientation::Vertical, 27.3, 1.7, 1.03, 360, 300,
     Background::Gradient, MakeColor(200, 30, 30), 2},
    {"pointy, turned back, squashed, noise", Orientation::Horizontal, 33.6, -2, 0.97, 360, 320,
     Background::Noise, MakeColor(30, 30, 30), 3},
    {"flat, map art, thick blue", Orientation::Vertical, 41.25, -1.2, 1.01, 420, 360,
     Background::Blotches, MakeColor(20, 40, 200), 5},
    {"flat, 6 px lines, gradient", Orientation::Vertical, 30.2, 0.6, 1, 340, 300,
     Background::Gradient, MakeColor(20, 70, 30), 6},
    {"pointy, 6 px lines, map art", Orientation::Horizontal, 22.3, -1.0, 1.02, 360, 320,
     Background::Blotches, MakeColor(10, 10, 10), 6},
    {"pointy, map art, covered", Orientation::Horizontal, 24.4, 0.8, 0.99, 400, 360,
     Background::Blotches, MakeColor(40, 30, 20), 2, false, 0.3},
    {"flat, halved, grey", Orientation::Vertical, 19.7, 1.1, 1, 300, 260, Background::Gradient,
     MakeColor(90, 90, 90), 2, false, 0, true},
    {"pointy, large side", Orientation::Horizontal, 200, 0.3, 1.02, 900, 800, Background::Plain,
     MakeColor(0, 0, 0), 4},
    {"flat, JPEG quality 50, map art", Orientation::Vertical, 28.6, -0.4, 0.98, 360, 320,
     Background::Blotches, MakeColor(60, 40, 30), 1, false, 0, false, 50},
    {"flat, tiles", Orientation::Vertical, 22.5, 0.7, 1, 300, 260, Background::Plain, 0, 1, true},
    {"pointy, tiles, turned back", Orientation::Horizontal, 31, -1.5, 1, 340, 300,
     Background::Plain, 0, 1, true},
};

class FindsTheGrid : public ::testing::TestWithParam<GridCase> {};

TEST_P(FindsTheGrid, WithinTheAccuracy) {
    const GridCase& c = GetParam();
    Truth truth;
    const std::unique_ptr<RasterImage> picture = MakeGridPicture(c, truth);
    const Result<std::optional<FoundGrid>> search = FindHexGrid(*picture);
    ASSERT_TRUE(search) << search.Error();
    const std::optional<FoundGrid>& found = *search;
    ASSERT_TRUE(found) << "no grid found";
    const FoundGrid& g = *found;
    EXPECT_EQ(g.Orientation, truth.Orient);
    EXPECT_NEAR(g.Side, truth.Side, 0.002 * truth.Side);
    EXPECT_NEAR(g.Angle, truth.Angle, 0.1);
    EXPECT_NEAR(g.Stretch, truth.Stretch, 0.005);
    EXPECT_GT(g.Confidence, 0.0);
    EXPECT_LE(g.Confidence, 1.0);
    EXPECT_GT(g.Angle, -15.0);
    EXPECT_LE(g.Angle, 15.0);
    ASSERT_FALSE(truth.Centres.empty());
    // The reported centre is a true centre, the one nearest 0,0.
    double nearest = 1e300;
    for (const RealPoint& t : truth.Centres)
        nearest = std::min(nearest, std::hypot(t.X - g.CentreX, t.Y - g.CentreY));
    const RealPoint fromOrigin = NearestFoundCentre(g, {0, 0});
    EXPECT_NEAR(fromOrigin.X, g.CentreX, 1e-6);
    EXPECT_NEAR(fromOrigin.Y, g.CentreY, 1e-6);
    if (g.CentreX >= 0 && g.CentreY >= 0) {
        EXPECT_LT(nearest, 0.5);
    }
    double sum = 0, worst = 0;
    for (const RealPoint& t : truth.Centres) {
        const RealPoint f = NearestFoundCentre(g, t);
        const double d = std::hypot(f.X - t.X, f.Y - t.Y);
        sum += d * d, worst = std::max(worst, d);
    }
    const double rms = std::sqrt(sum / truth.Centres.size());
    EXPECT_LT(rms, 0.5);
    EXPECT_LT(worst, 1.5);
    std::printf("[ figures  ] %-40s side %+.4f %% angle %+.4f stretch %+.5f rms %.3f worst %.3f "
                "confidence %.2f\n",
                c.Name, 100 * (g.Side / truth.Side - 1), g.Angle - truth.Angle,
                g.Stretch - truth.Stretch, rms, worst, g.Confidence);
}

std::string CaseName(const ::testing::TestParamInfo<GridCase>& info) {
    std::string name;
    for (const char* p = info.param.Name; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(GridFinder, FindsTheGrid, ::testing::ValuesIn(GridCases), CaseName);

// Memory that runs out during the search, on as many threads as asked for, ends it with a reason
// or leaves it enough to find the grid: never a crash, a hang, or "no grid" for want of memory.
TEST(GridFinder, RunningOutOfMemoryIsSaidNotTakenForNoGrid) {
    if (test::UnderAddressSanitizer)
        GTEST_SKIP() << "AddressSanitizer reserves more address space than any RLIMIT_AS leaves";
    const GridCase& c = GridCases[5];
    Truth truth;
    const std::unique_ptr<RasterImage> picture = MakeGridPicture(c, truth);
    int failed = 0, found = 0;
    for (const std::uint64_t headroom :
         {1ull << 20, 8ull << 20, 20ull << 20, 40ull << 20, 80ull << 20, 400ull << 20}) {
        SCOPED_TRACE(std::to_string(headroom >> 20) + " MiB");
        const test::ChildOutcome outcome = test::RunInChild(
            [headroom] {
                setenv("CELLWEAVE_THREADS", "16", 1);
                return test::AddressSpaceHeadroom(headroom)();
            },
            [&] {
                const Result<std::optional<FoundGrid>> search = FindHexGrid(*picture);
                if (!search) return Status::Failure("failed: " + search.Error());
                if (!*search) return Status::Failure("no grid");
                if (std::abs((*search)->Side - truth.Side) > 0.002 * truth.Side)
                    return Status::Failure("side " + std::to_string((*search)->Side));
                return Status::Ok();
            });
        ASSERT_TRUE(outcome.finished) << outcome.error;
        if (outcome.ok) {
            ++found;
            continue;
        }
        EXPECT_EQ(outcome.error, "failed: there is not enough memory to search it for a grid");
        ++failed;
    }
    EXPECT_GT(failed, 0);
    EXPECT_GT(found, 0);
}

// What the map window asks: a layout made with the placement puts every hex centre of the
// picture on a drawn centre, and its origin leaves no strip of the picture bare.
TEST(GridFinder, PlacementPutsTheLayoutsCentresOnTheLattice) {
    for (const GridCase& c : {GridCases[2], GridCases[3]}) {
        SCOPED_TRACE(c.Name);
        Truth truth;
        const std::unique_ptr<RasterImage> picture = MakeGridPicture(c, truth);
        GridSettings settings;
        settings.IndentFirst = true; // the window's own settings, whatever they are
        const Result<std::optional<FoundPlacement>> search = FindGridPlacement(*picture, settings);
        ASSERT_TRUE(search) << search.Error();
        const std::optional<FoundPlacement>& found = *search;
        ASSERT_TRUE(found);
        EXPECT_EQ(found->Orientation, c.Orient);
        EXPECT_LE(found->Placement.OriginX, 0.0);
        EXPECT_LE(found->Placement.OriginY, 0.0);
        settings.Orientation = found->Orientation;
        const HexLayout layout = *HexLayout::CreateOnMap(settings, found->Placement);
        int compared = 0;
        double worst = 0;
        for (std::int32_t i = -1; i <= 40; ++i) {
            for (std::int32_t j = -1; j <= 40; ++j) {
                const RealPoint p = layout.Centre(i, j);
                if (p.X < 0 || p.Y < 0 || p.X >= c.Width || p.Y >= c.Height) continue;
                double nearest = 1e300;
                for (const RealPoint& t : truth.Centres)
                    nearest = std::min(nearest, std::hypot(p.X - t.X, p.Y - t.Y));
                worst = std::max(worst, nearest);
                ++compared;
            }
        }
        // Every hex of the picture, but for a centre a rounding away from an edge.
        EXPECT_NEAR(compared, static_cast<int>(truth.Centres.size()), 2);
        EXPECT_LT(worst, 1.5);
    }
}

// Pictures without a hex grid, each drawn with a thick-line painter of its own.
void DrawLine(RasterImage& image, double x0, double y0, double x1, double y1, double width,
              Color colour) {
    const int left = static_cast<int>(std::max(0.0, std::min(x0, x1) - width - 1));
    const int right =
        static_cast<int>(std::min<double>(image.Width() - 1, std::max(x0, x1) + width + 1));
    const int top = static_cast<int>(std::max(0.0, std::min(y0, y1) - width - 1));
    const int bottom =
        static_cast<int>(std::min<double>(image.Height() - 1, std::max(y0, y1) + width + 1));
    const double dx = x1 - x0, dy = y1 - y0, length2 = dx * dx + dy * dy;
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            const double px = x + 0.5 - x0, py = y + 0.5 - y0;
            const double t = length2 > 0 ? std::clamp((px * dx + py * dy) / length2, 0.0, 1.0) : 0;
            if (std::hypot(px - t * dx, py - t * dy) <= width / 2) image.Row(y)[x] = colour;
        }
    }
}

struct NoGridCase {
    const char* Name;
    std::function<void(RasterImage&)> Draw;
};

const NoGridCase NoGridCases[] = {
    {"noise", [](RasterImage&) {}},
    {"photograph", [](RasterImage&) {}},
    {"square_grid",
     [](RasterImage& im) {
         for (double k = 5; k < 400; k += 31) {
             DrawLine(im, k, 0, k, im.Height(), 2, MakeColor(0, 0, 0));
             DrawLine(im, 0, k, im.Width(), k, 2, MakeColor(0, 0, 0));
         }
     }},
    {"triangle_grid",
     [](RasterImage& im) {
         const double t = 40, hgt = t * std::sqrt(3.0) / 2;
         for (double y = 3; y < im.Height(); y += hgt)
             DrawLine(im, 0, y, im.Width(), y, 2, 0xff000000u);
         for (double k = -20; k < 20; ++k) {
             const double x = 7 + k * t;
             DrawLine(im, x, 3, x + 400 / std::sqrt(3.0), 403, 2, MakeColor(0, 0, 0));
             DrawLine(im, x, 3, x - 400 / std::sqrt(3.0), 403, 2, MakeColor(0, 0, 0));
         }
     }},
    {"triangle_grid_fine_turned",
     [](RasterImage& im) {
         const double t = 26, turn = 1.5 * 3.14159265358979323846 / 180;
         for (int family = 0; family < 3; ++family) {
             const double a = family * 3.14159265358979323846 / 3 + turn;
             const double ux = std::cos(a), uy = std::sin(a);
             for (double k = -40; k <= 40; ++k) {
                 // Lines of this direction, t * sqrt(3) / 2 apart, all through the lattice.
                 const double d = k * t * std::sqrt(3.0) / 2;
                 const double cx = 200 - uy * d, cy = 200 + ux * d;
                 DrawLine(im, cx - 600 * ux, cy - 600 * uy, cx + 600 * ux, cy + 600 * uy, 1,
                          MakeColor(40, 40, 90));
             }
         }
     }},
    {"bricks",
     [](RasterImage& im) {
         const double bw = 48, bh = 22;
         for (int row = 0; row * bh < im.Height(); ++row) {
             const double y = row * bh + 2;
             DrawLine(im, 0, y, im.Width(), y, 2, MakeColor(80, 80, 80));
             for (double x = (row % 2) * bw / 2 + 3; x < im.Width(); x += bw)
                 DrawLine(im, x, y, x, y + bh, 2, MakeColor(80, 80, 80));
         }
     }},
    {"random_lines",
     [](RasterImage& im) {
         std::mt19937 random(11);
         std::uniform_real_distribution<double> u(0, 400);
         for (int k = 0; k < 60; ++k)
             DrawLine(im, u(random), u(random), u(random), u(random), 2, MakeColor(0, 0, 0));
     }},
};

class RefusesNoGrid : public ::testing::TestWithParam<NoGridCase> {};

TEST_P(RefusesNoGrid, SaysThereIsNone) {
    const NoGridCase& c = GetParam();
    const std::string name = c.Name;
    const Background ground = name == "noise"        ? Background::Noise
                              : name == "photograph" ? Background::Blotches
                                                     : Background::Plain;
    std::unique_ptr<RasterImage> picture = MakeBackground(400, 400, ground, 5);
    c.Draw(*picture);
    const Result<std::optional<FoundGrid>> search = FindHexGrid(*picture);
    ASSERT_TRUE(search) << search.Error();
    const std::optional<FoundGrid>& found = *search;
    EXPECT_FALSE(found) << "found side " << found->Side << " angle " << found->Angle
                        << " confidence " << found->Confidence;
}

INSTANTIATE_TEST_SUITE_P(GridFinder, RefusesNoGrid, ::testing::ValuesIn(NoGridCases),
                         [](const ::testing::TestParamInfo<NoGridCase>& info) {
                             return std::string(info.param.Name);
                         });

} // namespace
} // namespace cellweave
