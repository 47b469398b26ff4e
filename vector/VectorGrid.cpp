// SPDX-License-Identifier: MIT
#include "vector/VectorGrid_p.h"

#include "render/HexGeometry.h"
#include "render/Numbering.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace cellweave {
namespace {

struct Point {
    double X = 0;
    double Y = 0;
};

struct Segment {
    Point From;
    Point To;
};

// A side between two hex corners. The raster draws it from corner P up to one pixel short of
// corner Q, once per thickness pass, the passes moved across its longer axis.
struct Side {
    std::int64_t PX, PY, QX, QY;
    bool AlongX() const { return std::abs(QX - PX) > std::abs(QY - PY); }
    bool Slanted() const { return PX != QX && PY != QY; }
};

constexpr std::int64_t Sign(std::int64_t v) {
    return v > 0 ? 1 : v < 0 ? -1 : 0;
}

void SetColor(cairo_t* cr, Color color) {
    cairo_set_source_rgba(cr, RedOf(color) / 255.0, GreenOf(color) / 255.0, BlueOf(color) / 255.0,
                          AlphaOf(color) / 255.0);
}

void AddBox(cairo_t* cr, const PixelBox& box) {
    const std::int64_t x = std::min(box.X, box.X + box.Width);
    const std::int64_t y = std::min(box.Y, box.Y + box.Height);
    cairo_rectangle(cr, static_cast<double>(x), static_cast<double>(y),
                    static_cast<double>(std::abs(box.Width)),
                    static_cast<double>(std::abs(box.Height)));
}

// Strokes the segments as one path, so that a partly transparent colour is laid on once where
// they meet.
// Round caps fill the corners where three sides meet.
void StrokeSegments(cairo_t* cr, const std::vector<Segment>& segments, double width) {
    if (segments.empty()) return;
    cairo_new_path(cr);
    for (const Segment& s : segments) {
        cairo_move_to(cr, s.From.X, s.From.Y);
        cairo_line_to(cr, s.To.X, s.To.Y);
    }
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
}

class VectorPainter {
  public:
    VectorPainter(cairo_t* cr, const GridSettings& settings, const LabelFont& font)
        : cr_(cr), settings_(settings), font_(font), rows_(settings.HexesPerColumn),
          cols_(settings.HexesPerRow),
          g_(ComputeHexGeometry(settings, settings.HexesPerColumn, settings.HexesPerRow)),
          t_(settings.LineThickness), plus_((t_ - 1) / 2), minus_(t_ / 2), iLast_(cols_),
          jLast_(rows_) {}

    // Visits only the hexes whose origin lies within the reach of the window. In grid pixels an
    // origin is index × step plus less than a hex, which the reach covers; one more index on
    // each side takes up rounding.
    void RestrictTo(const GridWindow& window) {
        // The index of the step that holds `at`, moved `outwards`, within -1 .. count.
        const auto indexAt = [](double at, std::int64_t step, std::int32_t count, int outwards) {
            const double index =
                std::floor(at / static_cast<double>(std::max<std::int64_t>(step, 1))) + outwards;
            return static_cast<std::int32_t>(std::clamp(index, -1.0, static_cast<double>(count)));
        };
        iFirst_ = indexAt(window.Left - window.Reach.X, g_.ColumnStep, cols_, -1);
        iLast_ = indexAt(window.Right + window.Reach.X, g_.ColumnStep, cols_, 1);
        jFirst_ = indexAt(window.Top - window.Reach.Y, g_.RowStep, rows_, -1);
        jLast_ = indexAt(window.Bottom + window.Reach.Y, g_.RowStep, rows_, 1);
    }

    HexReach Reach() const {
        const double a = static_cast<double>(settings_.HexSide);
        const double s = static_cast<double>(g_.ShortLeg), c = static_cast<double>(g_.LongLeg);
        const double t = static_cast<double>(t_), e = static_cast<double>(g_.MarkerGrow);
        // A hex spans a + 2s across and 2c down (turned round for Horizontal); sides, gap boxes
        // and markers reach past it by at most twice the thickness and the markers' growth; c
        // more for the indent, and one pixel for the raster's half-pixel positions.
        double x = a + 2 * s + 2 * c + 2 * t + e + 1;
        double y = x;
        if (settings_.Numbering) {
            const NumberingState numbering = PrepareNumbering(settings_, rows_, cols_);
            const FontHandle& raster = font_.Raster();
            double wide = 0, high = 0;
            ForEachHex([&](std::int32_t i, std::int32_t j) {
                const std::string text = HexLabelText(settings_, numbering, i, j);
                if (text.empty()) return;
                wide = std::max(wide, static_cast<double>(raster.MeasureTextWidth(text)));
                high = std::max(high, static_cast<double>(raster.MeasureTextHeight(text)));
            });
            x += wide, y += high;
        }
        return {x, y};
    }

    void DrawAll() {
        // Work-image coordinates throughout, as the renderer's formulas give them.
        cairo_translate(cr_, -static_cast<double>(g_.Margin), -static_cast<double>(g_.Margin));
        if (AlphaOf(settings_.BackgroundColor()) != 0) {
            AddBox(cr_, {g_.Margin, g_.Margin, g_.GridWidth, g_.GridHeight});
            SetColor(cr_, settings_.BackgroundColor());
            cairo_fill(cr_);
        }
        DrawSides();
        if (settings_.Numbering) DrawLabels();
        if (settings_.CenterMarkers) DrawMarkers();
    }

  private:
    template <class Visit> void ForEachHex(Visit visit) const {
        for (std::int32_t j = jFirst_; j <= jLast_; ++j)
            for (std::int32_t i = iFirst_; i <= iLast_; ++i) visit(i, j);
    }

    // Each hex draws three sides; its neighbours draw the other three, so every side is one
    // segment.
    void DrawSides() {
        const bool vertical = settings_.Orientation == Orientation::Vertical;
        const std::int64_t a = settings_.HexSide, s = g_.ShortLeg, c = g_.LongLeg;
        ForEachHex([&](std::int32_t i, std::int32_t j) {
            const HexOrigin o = ComputeHexOrigin(settings_, g_, i, j);
            const std::int64_t X = o.X, Y = o.Y;
            const Side sides[3] = {vertical ? Side{X, Y, X + a, Y} : Side{X, Y + s, X + c, Y},
                                   vertical ? Side{X + a, Y, X + a + s, Y + c}
                                            : Side{X + c, Y, X + 2 * c, Y + s},
                                   vertical ? Side{X + a + s, Y + c, X + a, Y + 2 * c}
                                            : Side{X + 2 * c, Y + s, X + 2 * c, Y + s + a}};
            for (const Side& side : sides) {
                if (Visible(side)) AddSide(side);
            }
        });
        cairo_save(cr_);
        if (settings_.Sideless) ClipGaps();
        SetColor(cr_, settings_.LineColor());
        StrokeSegments(cr_, sides_[0], static_cast<double>(t_));
        StrokeSegments(cr_, sides_[1], static_cast<double>(t_) * c / std::hypot(s, c));
        cairo_restore(cr_);
    }

    // The renderer clears the middle of every side with a box after drawing it; leaving those
    // boxes out of the clip cuts the stubs along the same straight edges.
    void ClipGaps() {
        const std::int64_t M = g_.Margin;
        cairo_new_path(cr_);
        AddBox(cr_, {0, 0, g_.WorkWidth(), g_.WorkHeight()});
        ForEachHex([&](std::int32_t i, std::int32_t j) {
            for (const PixelBox& box :
                 SideGapBoxes(settings_, g_, ComputeHexOrigin(settings_, g_, i, j))) {
                if (Overlaps(box, M)) AddBox(cr_, box);
            }
        });
        cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_clip(cr_);
    }

    // Whether the box covers any pixel of the grid image.
    bool Overlaps(const PixelBox& box, std::int64_t M) const {
        const std::int64_t x0 = std::min(box.X, box.X + box.Width),
                           x1 = std::max(box.X, box.X + box.Width);
        const std::int64_t y0 = std::min(box.Y, box.Y + box.Height),
                           y1 = std::max(box.Y, box.Y + box.Height);
        return x0 < x1 && y0 < y1 && x1 > M && y1 > M && x0 < M + g_.GridWidth &&
               y0 < M + g_.GridHeight;
    }

    // Whether any pixel the raster draws for the side lies inside the grid image.
    bool Visible(const Side& side) const {
        const std::int64_t ex = side.QX - Sign(side.QX - side.PX);
        const std::int64_t ey = side.QY - Sign(side.QY - side.PY);
        std::int64_t x0 = std::min(side.PX, ex), x1 = std::max(side.PX, ex);
        std::int64_t y0 = std::min(side.PY, ey), y1 = std::max(side.PY, ey);
        if (side.AlongX()) {
            y0 -= minus_, y1 += plus_;
        } else {
            x0 -= minus_, x1 += plus_;
        }
        const std::int64_t M = g_.Margin;
        return x1 >= M && y1 >= M && x0 < M + g_.GridWidth && y0 < M + g_.GridHeight;
    }

    // The raster's Bresenham runs from P to one pixel short of Q on both axes, so its pixel
    // centres lie on the line towards that point; the segment follows that line over the side's
    // full length along its longer axis, ending within half a pixel of Q.
    void AddSide(const Side& side) {
        const bool alongX = side.AlongX();
        const double dx = static_cast<double>(side.QX - side.PX - Sign(side.QX - side.PX));
        const double dy = static_cast<double>(side.QY - side.PY - Sign(side.QY - side.PY));
        const double major =
            static_cast<double>(alongX ? std::abs(side.QX - side.PX) : std::abs(side.QY - side.PY));
        const double steps = alongX ? std::abs(dx) : std::abs(dy);
        const double stretch = steps > 0 ? major / steps : 0;
        // Moved to the middle of the passes.
        const double shift = (plus_ - minus_) / 2.0;
        const Point A{side.PX + 0.5 + (alongX ? 0 : shift), side.PY + 0.5 + (alongX ? shift : 0)};
        const Point B = stretch > 0 ? Point{A.X + dx * stretch, A.Y + dy * stretch}
                                    : Point{side.QX + A.X - side.PX, side.QY + A.Y - side.PY};
        sides_[side.Slanted() ? 1 : 0].push_back({A, B});
    }

    void DrawLabels() {
        const NumberingState numbering = PrepareNumbering(settings_, rows_, cols_);
        const LabelGeometry geometry{settings_.Orientation, settings_.HexSide, g_.ShortLeg,
                                     g_.LongLeg, t_};
        const FontHandle& raster = font_.Raster();
        struct Placed {
            std::string Text;
            PixelBox Cell;
        };
        std::vector<Placed> labels;
        ForEachHex([&](std::int32_t i, std::int32_t j) {
            std::string text = HexLabelText(settings_, numbering, i, j);
            if (text.empty()) return;
            const int tw = raster.MeasureTextWidth(text), th = raster.MeasureTextHeight(text);
            const HexOrigin o = ComputeHexOrigin(settings_, g_, i, j);
            const TextCellPosition at =
                LabelPosition(geometry, numbering.NumbersAtBottom, o.X, o.Y, tw, th);
            labels.push_back({std::move(text), {at.x, at.y, tw, th}});
        });
        if (AlphaOf(settings_.NumberBackColor()) != 0) {
            cairo_new_path(cr_);
            for (const Placed& label : labels) AddBox(cr_, label.Cell);
            SetColor(cr_, settings_.NumberBackColor());
            cairo_fill(cr_);
        }
        if (AlphaOf(settings_.NumberColor()) == 0) return;
        font_.Select(cr_);
        SetColor(cr_, settings_.NumberColor());
        for (const Placed& label : labels)
            font_.Show(cr_, label.Text, static_cast<double>(label.Cell.X),
                       static_cast<double>(label.Cell.Y));
    }

    void DrawMarkers() {
        const std::int64_t M = g_.Margin;
        cairo_new_path(cr_);
        ForEachHex([&](std::int32_t i, std::int32_t j) {
            for (const PixelBox& box :
                 MarkerBoxes(settings_, g_, ComputeHexOrigin(settings_, g_, i, j))) {
                if (Overlaps(box, M)) AddBox(cr_, box);
            }
        });
        SetColor(cr_, settings_.MarkerColor());
        cairo_fill(cr_);
    }

    cairo_t* cr_;
    const GridSettings& settings_;
    const LabelFont& font_;
    const std::int32_t rows_, cols_;
    const HexGeometry g_;
    const std::int64_t t_, plus_, minus_;
    // Index 0: sides along an axis; 1: slanted sides, whose passes are thinner across the line.
    std::vector<Segment> sides_[2];
    // The hexes visited: columns iFirst_ .. iLast_, rows jFirst_ .. jLast_.
    std::int32_t iFirst_ = -1, iLast_, jFirst_ = -1, jLast_;
};

} // namespace

HexReach ComputeHexReach(const GridSettings& settings, const LabelFont& font) {
    return VectorPainter(nullptr, settings, font).Reach();
}

void DrawVectorGrid(cairo_t* cr, const GridSettings& settings, const LabelFont& font,
                    const GridWindow* window) {
    VectorPainter painter(cr, settings, font);
    if (window != nullptr) painter.RestrictTo(*window);
    painter.DrawAll();
}

} // namespace cellweave
