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
          t_(settings.LineThickness), plus_((t_ - 1) / 2), minus_(t_ / 2) {}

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
        for (std::int32_t j = -1; j <= rows_; ++j)
            for (std::int32_t i = -1; i <= cols_; ++i) visit(i, j);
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
};

} // namespace

void DrawVectorGrid(cairo_t* cr, const GridSettings& settings, const LabelFont& font) {
    VectorPainter(cr, settings, font).DrawAll();
}

} // namespace cellweave
