// SPDX-License-Identifier: MIT
#include "gridfind/GridFinder.h"

#include "common/WorkerThreads.h"
#include "gridfind/HexModel_p.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

namespace cellweave {
namespace {

using gridfind::HalfRoot3;
using gridfind::HexModel;
using gridfind::HexPosition;
using gridfind::Pi;
using gridfind::Vec;

// The square root of the summed squared gradients of red, green and blue, each pixel first laid
// over white by its alpha: coloured lines on a background of the same brightness still show.
// Worked out only where it is asked for: the lattice is found on a window of the picture and
// refined on a sparse lattice of samples, so a large picture never needs an edge map of its own.
class EdgeProbe {
  public:
    explicit EdgeProbe(const RasterImage& picture) : picture_(picture) {}
    int Width() const { return picture_.Width(); }
    int Height() const { return picture_.Height(); }
    std::int64_t PixelCount() const { return picture_.PixelCount(); }

    float At(int x, int y) const {
        const int w = picture_.Width(), h = picture_.Height();
        const Color* row = picture_.Row(y);
        float l[3], r[3], u[3], d[3];
        Channels(row[std::max(0, x - 1)], l);
        Channels(row[std::min(w - 1, x + 1)], r);
        Channels(picture_.Row(std::max(0, y - 1))[x], u);
        Channels(picture_.Row(std::min(h - 1, y + 1))[x], d);
        float sum = 0;
        for (int k = 0; k < 3; ++k) {
            const float gx = r[k] - l[k], gy = d[k] - u[k];
            sum += gx * gx + gy * gy;
        }
        return std::sqrt(sum);
    }

  private:
    void Channels(Color c, float out[3]) const {
        const float a = picture_.HasAlpha() ? AlphaOf(c) / 255.0f : 1.0f;
        out[0] = RedOf(c) * a + 255 * (1 - a);
        out[1] = GreenOf(c) * a + 255 * (1 - a);
        out[2] = BlueOf(c) * a + 255 * (1 - a);
    }
    const RasterImage& picture_;
};

template <class Work> void SplitRows(int rows, Work work) {
    const int threads = std::max(1, std::min(WorkerThreads(), rows / 64 + 1));
    ShareOut(threads, [&](int t) { work(rows * t / threads, rows * (t + 1) / threads); });
}

// The autocorrelation of the edge map over a window, each lag divided by the overlap it has and
// by the lag 0, so that 1 is a perfect repeat.
struct Autocorrelation {
    int Width = 0; // lags -Width .. Width
    int Height = 0;
    std::vector<float> Values;
    double At(int dx, int dy) const {
        return Values[static_cast<std::size_t>(dy + Height) * (2 * Width + 1) + dx + Width];
    }
    double Interpolated(double x, double y) const {
        const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
        if (x0 < -Width || y0 < -Height || x0 + 1 > Width || y0 + 1 > Height) return 0;
        const double fx = x - x0, fy = y - y0;
        return (At(x0, y0) * (1 - fx) + At(x0 + 1, y0) * fx) * (1 - fy) +
               (At(x0, y0 + 1) * (1 - fx) + At(x0 + 1, y0 + 1) * fx) * fy;
    }
};

std::mutex& PlannerLock() {
    // FFTW's planner is not thread-safe; the window may search while the command runs elsewhere.
    static std::mutex lock;
    return lock;
}

// The least size at or above `size` whose prime factors are all 2, 3, 5 or 7: FFTW's fastest.
int SmoothSize(int size) {
    for (int n = std::max(1, size);; ++n) {
        int m = n;
        for (const int p : {2, 3, 5, 7})
            while (m % p == 0) m /= p;
        if (m == 1) return n;
    }
}

// Single precision is plenty for finding peaks that the edges refine afterwards, and halves the
// memory the transform walks through.
struct FloatBuffer {
    explicit FloatBuffer(std::size_t count)
        : Data(static_cast<float*>(fftwf_malloc(sizeof(float) * count))) {}
    ~FloatBuffer() { fftwf_free(Data); }
    FloatBuffer(const FloatBuffer&) = delete;
    FloatBuffer& operator=(const FloatBuffer&) = delete;
    float* Data;
};

Autocorrelation Correlate(const EdgeProbe& edges, int left, int top, int width, int height) {
    // Padded past the longest lag kept, so that no lag wraps onto another.
    const int pw = SmoothSize(width + width * 3 / 5 + 2);
    const int ph = SmoothSize(height + height * 3 / 5 + 2);
    const int half = pw / 2 + 1;
    // In place: each row holds 2 * half floats, the spectrum's row once transformed.
    const int stride = 2 * half;
    FloatBuffer buffer(static_cast<std::size_t>(stride) * ph);
    float* real = buffer.Data;
    // FindHexGrid tells a search that ran out of memory from one that found nothing
    if (real == nullptr) throw std::bad_alloc();
    std::vector<double> rowSums(static_cast<std::size_t>(height), 0.0);
    SplitRows(ph, [&](int first, int last) {
        for (int y = first; y < last; ++y) {
            float* out = real + static_cast<std::size_t>(y) * stride;
            double sum = 0;
            if (y < height)
                for (int x = 0; x < width; ++x) sum += out[x] = edges.At(left + x, top + y);
            std::fill(out + (y < height ? width : 0), out + stride, 0.0f);
            if (y < height) rowSums[static_cast<std::size_t>(y)] = sum;
        }
    });
    double total = 0;
    for (const double sum : rowSums) total += sum;
    const float mean = static_cast<float>(total / (static_cast<double>(width) * height));
    SplitRows(height, [&](int first, int last) {
        for (int y = first; y < last; ++y) {
            float* out = real + static_cast<std::size_t>(y) * stride;
            for (int x = 0; x < width; ++x) out[x] -= mean;
        }
    });
    auto* spectrum = reinterpret_cast<fftwf_complex*>(real);
    // FFTW ends the process when its own allocations fail: it is given the transform's size
    // twice over, free, or not started.
    if (void* room = std::malloc(2 * sizeof(float) * static_cast<std::size_t>(stride) * ph)) {
        std::free(room);
    } else {
        throw std::bad_alloc();
    }
    fftwf_plan forward, backward;
    {
        // One thread: FFTW's own threads gain a few milliseconds here, but FFTW waits for each
        // thread it starts without checking that it started, for ever where none can be (an
        // address-space limit that leaves no room for a thread's stack).
        std::lock_guard<std::mutex> hold(PlannerLock());
        forward = fftwf_plan_dft_r2c_2d(ph, pw, real, spectrum, FFTW_ESTIMATE);
        backward = fftwf_plan_dft_c2r_2d(ph, pw, spectrum, real, FFTW_ESTIMATE);
    }
    if (forward == nullptr || backward == nullptr) {
        // FFTW's estimating planner fails only for want of memory
        std::lock_guard<std::mutex> hold(PlannerLock());
        if (forward != nullptr) fftwf_destroy_plan(forward);
        if (backward != nullptr) fftwf_destroy_plan(backward);
        throw std::bad_alloc();
    }
    fftwf_execute(forward);
    SplitRows(ph, [&](int first, int last) {
        for (std::size_t k = static_cast<std::size_t>(first) * half;
             k < static_cast<std::size_t>(last) * half; ++k) {
            spectrum[k][0] = spectrum[k][0] * spectrum[k][0] + spectrum[k][1] * spectrum[k][1];
            spectrum[k][1] = 0;
        }
    });
    fftwf_execute(backward);
    {
        std::lock_guard<std::mutex> hold(PlannerLock());
        fftwf_destroy_plan(forward);
        fftwf_destroy_plan(backward);
    }

    Autocorrelation a;
    a.Width = width * 3 / 5;
    a.Height = height * 3 / 5;
    a.Values.resize(static_cast<std::size_t>(2 * a.Width + 1) * (2 * a.Height + 1));
    const double zero = real[0] / (static_cast<double>(width) * height);
    SplitRows(2 * a.Height + 1, [&](int first, int last) {
        for (int row = first; row < last; ++row) {
            const int dy = row - a.Height;
            const float* in = real + static_cast<std::size_t>((dy + ph) % ph) * stride;
            float* out = &a.Values[static_cast<std::size_t>(row) * (2 * a.Width + 1)];
            for (int dx = -a.Width; dx <= a.Width; ++dx) {
                const double overlap =
                    static_cast<double>(width - std::abs(dx)) * (height - std::abs(dy));
                out[dx + a.Width] =
                    zero > 0 ? static_cast<float>(in[(dx + pw) % pw] / overlap / zero) : 0.0f;
            }
        }
    });
    return a;
}

struct Peak {
    double X = 0, Y = 0, Value = 0;
};

// The shortest strong local maxima of the upper half plane, placed to a fraction of a lag by a
// parabola through their neighbours.
std::vector<Peak> FindPeaks(const Autocorrelation& a, double minimumLag, std::size_t count) {
    std::vector<Peak> peaks;
    for (int dy = 0; dy < a.Height; ++dy) {
        for (int dx = -a.Width + 1; dx < a.Width; ++dx) {
            if (dy == 0 && dx <= 0) continue;
            if (std::hypot(dx, dy) < minimumLag) continue;
            const double v = a.At(dx, dy);
            if (v <= 0) continue;
            bool highest = true;
            for (int ny = -1; ny <= 1 && highest; ++ny)
                for (int nx = -1; nx <= 1 && highest; ++nx)
                    if ((nx || ny) && dy + ny >= -a.Height && a.At(dx + nx, dy + ny) > v)
                        highest = false;
            if (!highest) continue;
            auto offset = [](double m, double c, double p) {
                const double d = m - 2 * c + p;
                return d < 0 ? std::clamp(0.5 * (m - p) / d, -0.5, 0.5) : 0.0;
            };
            const double ox = offset(a.At(dx - 1, dy), v, a.At(dx + 1, dy));
            const double oy =
                dy > -a.Height + 1 ? offset(a.At(dx, dy - 1), v, a.At(dx, dy + 1)) : 0;
            peaks.push_back({dx + ox, dy + oy, v});
        }
    }
    // Every lattice lag repeats as well as the shortest; the shortest strong ones are the base.
    double strongest = 0;
    for (const Peak& p : peaks) strongest = std::max(strongest, p.Value);
    std::erase_if(peaks, [&](const Peak& p) { return p.Value < 0.4 * strongest; });
    std::sort(peaks.begin(), peaks.end(), [](const Peak& p, const Peak& q) {
        return std::hypot(p.X, p.Y) < std::hypot(q.X, q.Y);
    });
    if (peaks.size() > count) peaks.resize(count);
    return peaks;
}

double Length(Vec v) {
    return std::hypot(v.X, v.Y);
}

// The hex model whose lattice has these two neighbouring vectors 60 degrees apart, its centre
// still unknown; none when the lattice is too far from a regular hex one.
std::optional<HexModel> ModelFromLattice(Vec u, Vec v) {
    const Vec shell[3] = {u, v, {v.X - u.X, v.Y - u.Y}};
    for (int k = 0; k < 3; ++k) {
        double angle = std::atan2(shell[k].Y, shell[k].X) * 180 / Pi;
        angle = std::fmod(angle + 360, 180); // [0, 180)
        HexModel m;
        double turn;
        if (angle <= 15 || angle > 165) {
            m.Orient = Orientation::Horizontal;
            turn = angle > 165 ? angle - 180 : angle;
        } else if (angle > 75 && angle <= 105) {
            m.Orient = Orientation::Vertical;
            turn = angle - 90;
        } else {
            continue;
        }
        m.Turn = turn * Pi / 180;
        double sides = 0;
        for (int o = 1; o <= 2; ++o) {
            const Vec w = shell[(k + o) % 3];
            const double co = std::cos(-m.Turn), si = std::sin(-m.Turn);
            const Vec upright{w.X * co - w.Y * si, w.X * si + w.Y * co};
            sides += (m.Flat() ? std::abs(upright.X) : std::abs(upright.Y)) / 1.5;
        }
        m.Side = sides / 2;
        if (m.Side <= 0) return std::nullopt;
        m.Stretch = Length(shell[k]) / (std::sqrt(3.0) * m.Side);
        if (m.Stretch < 0.9 || m.Stretch > 1.1) return std::nullopt;
        return m;
    }
    return std::nullopt;
}

struct LatticeChoice {
    HexModel Model;
    double Score = 0;
};

// The lattice of the strongest repeats: pairs of peaks of about equal length 60 degrees apart,
// scored by the mean autocorrelation over all their lattice's lags; of the best scores the
// smallest cell, as a lattice of twice the period repeats as well.
std::optional<LatticeChoice> ChooseLattice(const Autocorrelation& a) {
    if (a.Values.empty()) return std::nullopt;
    const std::vector<Peak> peaks = FindPeaks(a, 10, 16);
    std::vector<std::pair<LatticeChoice, double>> choices; // with the cell's area
    for (std::size_t i = 0; i < peaks.size(); ++i) {
        for (std::size_t j = i + 1; j < peaks.size(); ++j) {
            Vec u{peaks[i].X, peaks[i].Y}, v{peaks[j].X, peaks[j].Y};
            const double lu = Length(u), lv = Length(v);
            if (std::abs(lu - lv) > 0.1 * std::max(lu, lv)) continue;
            double cosine = (u.X * v.X + u.Y * v.Y) / (lu * lv);
            if (cosine < 0) v = {-v.X, -v.Y}, cosine = -cosine;
            if (std::abs(cosine - 0.5) > 0.1) continue;
            const std::optional<HexModel> model = ModelFromLattice(u, v);
            if (!model) continue;
            double sum = 0;
            int n = 0;
            // The lags of the first few rings only, each taken at its best within a pixel: the
            // peaks' own placing errors add up over many steps, more for a short vector than for
            // a long one, which would favour a lattice of twice or root-three times the period.
            constexpr int Reach = 3;
            for (int m = -Reach; m <= Reach; ++m) {
                for (int k = -Reach; k <= Reach; ++k) {
                    if (m == 0 && k == 0) continue;
                    const double x = m * u.X + k * v.X, y = m * u.Y + k * v.Y;
                    if (std::abs(x) > a.Width - 2 || std::abs(y) > a.Height - 2) continue;
                    double best = -1e300;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx)
                            best = std::max(best, a.Interpolated(x + dx, y + dy));
                    sum += best;
                    ++n;
                }
            }
            if (n < 6) continue;
            const double area = std::abs(u.X * v.Y - u.Y * v.X);
            choices.push_back({{*model, sum / n}, area});
        }
    }
    if (choices.empty()) return std::nullopt;
    double best = 0;
    for (const auto& c : choices) best = std::max(best, c.first.Score);
    if (best <= 0) return std::nullopt;
    const std::pair<LatticeChoice, double>* chosen = nullptr;
    for (const auto& c : choices)
        if (c.first.Score >= 0.8 * best &&
            (!chosen || c.second < chosen->second * 0.9 ||
             (c.second < chosen->second * 1.1 && c.first.Score > chosen->first.Score)))
            chosen = &c;
    return chosen->first;
}

// Samples of the edge map: every step-th pixel of the window, with its edge strength.
struct EdgeSample {
    float X, Y, Weight;
};

// The edge strength on a lattice of about `probes` pixels spread over the whole picture, and of
// those the strongest quarter, which holds the grid's lines and little of the map between them.
std::vector<EdgeSample> StrongEdges(const EdgeProbe& edges, std::size_t probes) {
    const int step =
        std::max(1, static_cast<int>(std::sqrt(static_cast<double>(edges.PixelCount()) / probes)));
    const int columns = (edges.Width() + step - 1) / step,
              rows = (edges.Height() + step - 1) / step;
    std::vector<float> values(static_cast<std::size_t>(columns) * rows);
    SplitRows(rows, [&](int first, int last) {
        for (int r = first; r < last; ++r)
            for (int c = 0; c < columns; ++c)
                values[static_cast<std::size_t>(r) * columns + c] = edges.At(c * step, r * step);
    });
    std::vector<float> sorted = values;
    const std::size_t at = (sorted.size() - 1) * 3 / 4;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(at),
                     sorted.end());
    const float minimum = sorted[at];
    std::vector<EdgeSample> samples;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            if (const float e = values[static_cast<std::size_t>(r) * columns + c]; e > minimum)
                samples.push_back({c * step + 0.5f, r * step + 0.5f, e});
    return samples;
}

// The centre, found by folding the edge samples into one lattice cell and sliding a hex's sides
// over the fold.
void FindPhase(const std::vector<EdgeSample>& samples, HexModel& model) {
    constexpr int Bins = 48;
    const std::array<Vec, 2> basis = model.Basis();
    const double det = basis[0].X * basis[1].Y - basis[0].Y * basis[1].X;
    std::vector<double> sum(Bins * Bins, 0.0), count(Bins * Bins, 0.0);
    for (const EdgeSample& s : samples) {
        const double f = (s.X * basis[1].Y - s.Y * basis[1].X) / det;
        const double g = (basis[0].X * s.Y - basis[0].Y * s.X) / det;
        const int bu = static_cast<int>((f - std::floor(f)) * Bins) % Bins;
        const int bv = static_cast<int>((g - std::floor(g)) * Bins) % Bins;
        sum[bu * Bins + bv] += s.Weight;
        count[bu * Bins + bv] += 1;
    }
    HexModel origin = model;
    origin.CentreX = origin.CentreY = 0;
    const double sigma = std::max(1.0, 0.08 * HalfRoot3 * model.Side);
    std::vector<double> fold(Bins * Bins), sides(Bins * Bins);
    double templateMean = 0;
    for (int bu = 0; bu < Bins; ++bu) {
        for (int bv = 0; bv < Bins; ++bv) {
            const double f = (bu + 0.5) / Bins, g = (bv + 0.5) / Bins;
            const HexPosition h =
                origin.Locate(f * basis[0].X + g * basis[1].X, f * basis[0].Y + g * basis[1].Y);
            sides[bu * Bins + bv] =
                std::exp(-h.SideDistance * h.SideDistance / (2 * sigma * sigma));
            templateMean += sides[bu * Bins + bv];
            fold[bu * Bins + bv] =
                count[bu * Bins + bv] > 0 ? sum[bu * Bins + bv] / count[bu * Bins + bv] : 0;
        }
    }
    templateMean /= Bins * Bins;
    for (double& t : sides) t -= templateMean;
    double best = -1e300;
    int bestU = 0, bestV = 0;
    for (int su = 0; su < Bins; ++su) {
        for (int sv = 0; sv < Bins; ++sv) {
            double c = 0;
            for (int bu = 0; bu < Bins; ++bu) {
                const double* f = &fold[((bu + su) % Bins) * Bins];
                const double* t = &sides[bu * Bins];
                for (int bv = 0; bv < Bins; ++bv) c += f[(bv + sv) % Bins] * t[bv];
            }
            if (c > best) best = c, bestU = su, bestV = sv;
        }
    }
    const double f = static_cast<double>(bestU) / Bins, g = static_cast<double>(bestV) / Bins;
    model.CentreX = f * basis[0].X + g * basis[1].X;
    model.CentreY = f * basis[0].Y + g * basis[1].Y;
}

// Moves the model's centre to its lattice centre nearest (x, y).
void MoveCentreNear(HexModel& model, double x, double y) {
    const std::array<Vec, 2> basis = model.Basis();
    const double det = basis[0].X * basis[1].Y - basis[0].Y * basis[1].X;
    const double dx = x - model.CentreX, dy = y - model.CentreY;
    const double f = (dx * basis[1].Y - dy * basis[1].X) / det;
    const double g = (basis[0].X * dy - basis[0].Y * dx) / det;
    double bestDistance = 1e300, bx = model.CentreX, by = model.CentreY;
    for (double m = std::floor(f) - 1; m <= std::floor(f) + 2; ++m) {
        for (double n = std::floor(g) - 1; n <= std::floor(g) + 2; ++n) {
            const double cx = model.CentreX + m * basis[0].X + n * basis[1].X;
            const double cy = model.CentreY + m * basis[0].Y + n * basis[1].Y;
            const double d = std::hypot(cx - x, cy - y);
            if (d < bestDistance) bestDistance = d, bx = cx, by = cy;
        }
    }
    model.CentreX = bx;
    model.CentreY = by;
}

// Solves the 5 x 5 system by Gaussian elimination with pivoting; false when it is singular.
bool Solve(double m[5][6], double out[5]) {
    for (int c = 0; c < 5; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 5; ++r)
            if (std::abs(m[r][c]) > std::abs(m[pivot][c])) pivot = r;
        if (std::abs(m[pivot][c]) < 1e-300) return false;
        for (int k = 0; k < 6; ++k) std::swap(m[c][k], m[pivot][k]);
        for (int r = 0; r < 5; ++r) {
            if (r == c) continue;
            const double f = m[r][c] / m[c][c];
            for (int k = c; k < 6; ++k) m[r][k] -= f * m[c][k];
        }
    }
    for (int c = 0; c < 5; ++c) out[c] = m[c][5] / m[c][c];
    return true;
}

HexModel WithParameters(const HexModel& base, const double p[5]) {
    HexModel m = base;
    m.Side = p[0], m.Turn = p[1], m.Stretch = p[2], m.CentreX = p[3], m.CentreY = p[4];
    return m;
}

// One Gauss-Newton step's normal equations, summed over a share of the samples.
struct NormalEquations {
    double M[5][6] = {};
    double Used = 0;
    void Add(const NormalEquations& o) {
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 6; ++j) M[i][j] += o.M[i][j];
        Used += o.Used;
    }
};

// The model with its turn's cosine and sine worked out once, for locating many samples.
struct FastModel {
    HexModel Model;
    double Cos = 1, Sin = 0;
    explicit FastModel(const HexModel& m)
        : Model(m), Cos(std::cos(m.Turn)), Sin(std::sin(m.Turn)) {}
    HexPosition Locate(double x, double y) const {
        const double dx = x - Model.CentreX, dy = y - Model.CentreY;
        double ux = dx * Cos + dy * Sin, uy = -dx * Sin + dy * Cos;
        if (Model.Flat())
            uy /= Model.Stretch;
        else
            ux /= Model.Stretch;
        return Model.LocateUpright(ux, uy);
    }
};

// Where a line's edges lie from the side it draws: the most common distance of the strong
// edges from their sides (half the line's width, or nothing for the edges of tiles), and a
// band that holds them.
struct EdgeBand {
    double Band = 0;
    double EdgeDistance = 0; // of the line's edges from its sides: half the line's width
};

EdgeBand NarrowBand(const std::vector<EdgeSample>& window, const HexModel& model, double band) {
    constexpr double BinWidth = 0.25;
    std::vector<double> histogram(static_cast<std::size_t>(band / BinWidth) + 1, 0.0);
    const FastModel fast(model);
    for (const EdgeSample& s : window) {
        const HexPosition at = fast.Locate(s.X, s.Y);
        if (at.LocalX * at.LocalX + at.LocalY * at.LocalY > 0.81 * model.Side * model.Side)
            continue;
        const double r = std::abs(at.SideDistance);
        if (r < band) histogram[static_cast<std::size_t>(r / BinWidth)] += s.Weight;
    }
    const std::size_t peak = static_cast<std::size_t>(
        std::max_element(histogram.begin(), histogram.end()) - histogram.begin());
    const double edge = (peak + 0.5) * BinWidth;
    return {std::max(2.0, edge + 1.5), edge};
}

constexpr std::size_t GrowingWindowSamples = 20000;

// Weighted least squares of every strong edge sample's distance to its hex's nearest side
// (Gauss-Newton, the samples far from any side weighed out), over a window that grows from the
// middle, so that a first guess a little off in side or angle does not lose the far hexes.
// Returns the distance of the lines' edges from the sides (0 for tiles, half the width of lines).
double Refine(const std::vector<EdgeSample>& samples, HexModel& model, double middleX,
              double middleY, double startRadius, double fullRadius) {
    double radius = startRadius;
    std::vector<EdgeSample> window;
    const int threads = std::max(1, WorkerThreads());
    double edge = 0; // the distance of the lines' edges from the sides, once known
    for (int round = 0; round < 12; ++round) {
        const bool last = radius >= fullRadius;
        const double ap = HalfRoot3 * model.Side;
        double band = std::max(2.0, (round < 3 ? 0.25 : 0.15) * ap);
        MoveCentreNear(model, middleX, middleY);
        window.clear();
        for (const EdgeSample& s : samples)
            if (std::hypot(s.X - middleX, s.Y - middleY) <= radius) window.push_back(s);
        // A growing window only keeps the guess good enough for the next one: a share of its
        // samples does that as well as all of them.
        if (!last && window.size() > 2 * GrowingWindowSamples) {
            const std::size_t keep = window.size() / GrowingWindowSamples;
            for (std::size_t k = 0; k * keep < window.size(); ++k) window[k] = window[k * keep];
            window.resize((window.size() + keep - 1) / keep);
        }
        for (int iteration = 0; iteration < (last ? 6 : 2); ++iteration) {
            // Once the whole picture fits, a band as narrow as the lines' edges allow: the map's
            // own edges beside the lines pull less.
            if (last && iteration == 3) {
                // From here on each sample is measured from the line's edge nearest it rather
                // than from the side: a thick line's edges lie half its width off the side, and
                // measured from the side, the junctions of three lines pull the sides inwards.
                const EdgeBand narrow = NarrowBand(window, model, band);
                edge = narrow.EdgeDistance;
                band = std::min(band, std::max(1.5, narrow.Band - edge));
            }
            double p[5] = {model.Side, model.Turn, model.Stretch, model.CentreX, model.CentreY};
            const double h[5] = {1e-4 * model.Side, 1e-6, 1e-6, 1e-3, 1e-3};
            std::vector<FastModel> moved;
            moved.emplace_back(model);
            for (int k = 0; k < 5; ++k) {
                double q[5] = {p[0], p[1], p[2], p[3], p[4]};
                q[k] += h[k];
                moved.emplace_back(WithParameters(model, q));
            }
            std::vector<NormalEquations> parts(threads);
            auto sum = [&](int part) {
                NormalEquations& n = parts[part];
                const std::size_t first = window.size() * part / threads;
                const std::size_t end = window.size() * (part + 1) / threads;
                for (std::size_t k = first; k < end; ++k) {
                    const EdgeSample& s = window[k];
                    const HexPosition at = moved[0].Locate(s.X, s.Y);
                    const double r = at.SideDistance + edge;
                    if (std::abs(r) > 2.5 * band) continue;
                    // Where three thick sides meet, their outline is not symmetric about the
                    // sides.
                    if (at.LocalX * at.LocalX + at.LocalY * at.LocalY >
                        0.81 * model.Side * model.Side)
                        continue;
                    const double w = s.Weight * std::exp(-r * r / (2 * band * band));
                    double jac[5];
                    for (int j = 0; j < 5; ++j)
                        jac[j] = (moved[j + 1].Locate(s.X, s.Y).SideDistance + edge - r) / h[j];
                    for (int i = 0; i < 5; ++i) {
                        for (int j = 0; j < 5; ++j) n.M[i][j] += w * jac[i] * jac[j];
                        n.M[i][5] -= w * jac[i] * r;
                    }
                    n.Used += w;
                }
            };
            ShareOut(threads, sum);
            NormalEquations total;
            for (const NormalEquations& n : parts) total.Add(n);
            if (total.Used <= 0) return edge;
            double step[5];
            if (!Solve(total.M, step)) return edge;
            // A step of more than a few pixels anywhere in the window is no refinement.
            if (std::abs(step[0]) > 0.05 * model.Side || std::abs(step[2]) > 0.05) return edge;
            for (int k = 0; k < 5; ++k) p[k] += step[k];
            model = WithParameters(model, p);
            // Settled: the step moves no hex of the picture by a thousandth of a pixel.
            const double reach = std::max(fullRadius, 1.0);
            if (last && iteration >= 3 && std::abs(step[0]) * reach / model.Side < 1e-3 &&
                std::abs(step[1]) * reach < 1e-3 && std::abs(step[2]) * reach < 1e-3 &&
                std::hypot(step[3], step[4]) < 1e-3)
                break;
        }
        if (last) break;
        radius = std::min(radius * 1.6, fullRadius);
    }
    return edge;
}

// How hex-like the fit is: the mean edge strength on the middles of the hex sides, on the spokes
// a triangle grid draws through the hex centres, and elsewhere inside the hexes.
struct Support {
    double Sides = 0;
    double Spokes = 0;
    double Inside = 0;
};

Support MeasureSupport(const EdgeProbe& edges, const HexModel& model, double edge) {
    const double pixels = static_cast<double>(edges.PixelCount());
    const int step = std::max(1, static_cast<int>(std::sqrt(pixels / 400000.0)));
    const double a = model.Side, ap = HalfRoot3 * a;
    const double width = std::max(1.5, 0.08 * ap);
    double sums[4] = {}, counts[4] = {};
    std::mutex adding;
    const double co = std::cos(model.Turn), si = std::sin(model.Turn);
    SplitRows((edges.Height() + step - 1) / step, [&](int firstRow, int endRow) {
        double partSums[4] = {}, partCounts[4] = {};
        for (int y = firstRow * step; y < std::min(edges.Height(), endRow * step); y += step) {
            for (int x = 0; x < edges.Width(); x += step) {
                const double dx = x + 0.5 - model.CentreX, dy = y + 0.5 - model.CentreY;
                double ux = dx * co + dy * si, uy = -dx * si + dy * co;
                if (model.Flat())
                    uy /= model.Stretch;
                else
                    ux /= model.Stretch;
                const HexPosition h = model.LocateUpright(ux, uy);
                const double radius = std::hypot(h.LocalX, h.LocalY);
                int zone = -1;
                // The sides measured where the lines' edges are: inside a thick line there is no
                // edge to see.
                if (std::abs(h.SideDistance + edge) <= width && radius <= 0.92 * a) {
                    zone = 0;
                } else if (radius >= 0.2 * a && radius <= 0.7 * a) {
                    // Lines through a centre run to its corners (a triangle grid seen at its
                    // large hexes) or to the middles of its sides (seen at its small ones): two
                    // families of spokes, 60 degrees apart within each.
                    double angle =
                        std::atan2(h.LocalY, h.LocalX) * 180 / Pi + (model.Flat() ? 0 : 30);
                    angle -= 60 * std::round(angle / 60);
                    const bool toCorner = std::abs(angle) <= 15;
                    if (!toCorner) angle -= angle > 0 ? 30 : -30;
                    if (radius * std::abs(std::sin(angle * Pi / 180)) <= width)
                        zone = toCorner ? 1 : 3;
                }
                if (zone < 0 && h.SideDistance < -2 * width - edge) zone = 2;
                if (zone < 0) continue;
                partSums[zone] += edges.At(x, y);
                partCounts[zone] += 1;
            }
        }
        const std::lock_guard<std::mutex> hold(adding);
        for (int zone = 0; zone < 4; ++zone)
            sums[zone] += partSums[zone], counts[zone] += partCounts[zone];
    });
    Support s;
    if (counts[0] > 0) s.Sides = sums[0] / counts[0];
    if (counts[1] > 0) s.Spokes = sums[1] / counts[1];
    if (counts[3] > 0) s.Spokes = std::max(s.Spokes, sums[3] / counts[3]);
    // Hexes too small to hold an inside measure nothing, and find nothing.
    if (counts[2] > 0) s.Inside = sums[2] / counts[2];
    if (counts[0] < 100 || counts[2] < 100) s.Sides = 0;
    return s;
}

// The centre nearest 0,0 and an angle in (-15, 15]: a lattice repeats every 60 degrees, and
// past 15 degrees a turned grid is the other orientation turned back.
FoundGrid Report(HexModel model, double confidence) {
    double degrees = model.Turn * 180 / Pi;
    degrees -= 60 * std::round(degrees / 60);
    if (degrees > 15 || degrees <= -15) {
        model.Orient = model.Flat() ? Orientation::Horizontal : Orientation::Vertical;
        degrees += degrees > 15 ? -30 : 30;
    }
    const double turn = degrees * Pi / 180;
    model.Turn = turn;
    MoveCentreNear(model, 0, 0);
    FoundGrid grid;
    grid.Orientation = model.Orient;
    grid.Side = model.Side;
    grid.Angle = degrees;
    grid.Stretch = model.Stretch;
    grid.CentreX = model.CentreX;
    grid.CentreY = model.CentreY;
    grid.Confidence = confidence;
    return grid;
}

std::optional<FoundGrid> SearchForHexGrid(const RasterImage& picture) {
    if (picture.Width() < 24 || picture.Height() < 24) return std::nullopt;
    const EdgeProbe edges(picture);
    const int window = 1024;
    const int cw = std::min(edges.Width(), window), ch = std::min(edges.Height(), window);
    const int left = (edges.Width() - cw) / 2, top = (edges.Height() - ch) / 2;
    const Autocorrelation a = Correlate(edges, left, top, cw, ch);
    std::optional<LatticeChoice> choice = ChooseLattice(a);
    if (!choice || choice->Score < 0.05) return std::nullopt;
    HexModel model = choice->Model;

    const std::vector<EdgeSample> samples = StrongEdges(edges, 250000);
    if (samples.size() < 50) return std::nullopt;
    FindPhase(samples, model);
    const double mx = edges.Width() / 2.0, my = edges.Height() / 2.0;
    const double edge =
        Refine(samples, model, mx, my, std::max(cw, ch) / 2.0, std::hypot(mx, my) + 1);
    if (!(model.Side >= 6) || !(model.Stretch > 0.9 && model.Stretch < 1.1)) return std::nullopt;

    const Support support = MeasureSupport(edges, model, edge);
    const double floor = std::max(support.Inside, 1e-9);
    const double contrast = support.Sides / floor;
    const double spokes = support.Sides > 0 ? support.Spokes / support.Sides : 1;
    if (contrast < 3 || spokes > 0.55) return std::nullopt;
    const double confidence =
        std::clamp((1 - 1 / contrast) * (1 - spokes) * std::min(1.0, choice->Score * 4), 0.0, 1.0);
    return Report(model, confidence);
}

} // namespace

Result<std::optional<FoundGrid>> FindHexGrid(const RasterImage& picture) {
    try {
        return SearchForHexGrid(picture);
    } catch (const std::bad_alloc&) {
        return Result<std::optional<FoundGrid>>::Failure(
            "there is not enough memory to search it for a grid");
    }
}

FoundGrid AsPrinted(FoundGrid grid) {
    auto round = [](double v, double scale) { return std::round(v * scale) / scale; };
    grid.Side = round(grid.Side, 1e4);
    grid.Angle = round(grid.Angle, 1e3);
    if (grid.Angle == 0) grid.Angle = 0; // no "-0.000"
    grid.Stretch = round(grid.Stretch, 1e4);
    return grid;
}

Result<MapPlacement> PlacementForGrid(const FoundGrid& grid, const GridSettings& settings) {
    GridSettings own = settings;
    own.Orientation = grid.Orientation;
    MapPlacement placement{grid.Side, 0, 0, grid.Angle, grid.Stretch};
    const Result<HexLayout> layout = HexLayout::CreateOnMap(own, placement);
    if (!layout) return Result<MapPlacement>::Failure(layout.Error());
    const RealPoint first = layout->Centre(0, 0);
    HexModel model;
    model.Orient = grid.Orientation;
    model.Side = grid.Side;
    model.Turn = grid.Angle * Pi / 180;
    model.Stretch = grid.Stretch;
    model.CentreX = grid.CentreX;
    model.CentreY = grid.CentreY;
    // The lattice centre nearest where Centre(0, 0) falls with the origin at 0,0, moved up and
    // left by whole lattice steps until the origin is at or before the picture's corner.
    MoveCentreNear(model, first.X, first.Y);
    const std::array<Vec, 2> basis = model.Basis();
    double ox = model.CentreX - first.X, oy = model.CentreY - first.Y;
    for (int guard = 0; guard < 8 && (ox > 0 || oy > 0); ++guard) {
        // Of the six neighbour steps, the one that lowers the larger excess most.
        double bestX = ox, bestY = oy, bestScore = std::max(ox, oy);
        for (const Vec& b :
             {basis[0], basis[1], Vec{basis[1].X - basis[0].X, basis[1].Y - basis[0].Y}}) {
            for (const double sign : {-1.0, 1.0}) {
                const double nx = ox + sign * b.X, ny = oy + sign * b.Y;
                const double score = std::max(nx, ny);
                if (score < bestScore) bestScore = score, bestX = nx, bestY = ny;
            }
        }
        if (bestScore >= std::max(ox, oy)) break;
        ox = bestX, oy = bestY;
    }
    placement.OriginX = ox;
    placement.OriginY = oy;
    return placement;
}

Result<std::optional<FoundPlacement>> FindGridPlacement(const RasterImage& picture,
                                                        const GridSettings& settings) {
    using Found = Result<std::optional<FoundPlacement>>;
    const Result<std::optional<FoundGrid>> found = FindHexGrid(picture);
    if (!found) return Found::Failure(found.Error());
    if (!*found) return std::optional<FoundPlacement>();
    const FoundGrid grid = AsPrinted(**found);
    Result<MapPlacement> placement = PlacementForGrid(grid, settings);
    if (!placement) return std::optional<FoundPlacement>();
    placement->OriginX = std::round(placement->OriginX * 1e3) / 1e3;
    placement->OriginY = std::round(placement->OriginY * 1e3) / 1e3;
    return std::optional<FoundPlacement>(
        FoundPlacement{grid.Orientation, *placement, grid.Confidence});
}

} // namespace cellweave
