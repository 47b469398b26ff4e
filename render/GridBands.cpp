// SPDX-License-Identifier: MIT
#include "render/GridBands.h"

#include "render/AALine_p.h"
#include "render/LabelCover_p.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace cellweave {
namespace {

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { // b > 0
    return a / b - (a % b != 0 && a < 0 ? 1 : 0);
}

std::int64_t CeilDiv(std::int64_t a, std::int64_t b) { // b > 0
    return -FloorDiv(-a, b);
}

// Draws the hexes of one rendering. Coordinates are worked out in 64 bits and brought into the
// canvas's int range only in a way that cannot change which pixels are drawn.
class GridPainter {
  public:
    // rowsTop .. rowsBottom - 1: the work-image rows the canvas stores.
    GridPainter(Canvas& canvas, const GridSettings& settings, const HexGeometry& geometry,
                const NumberingState& numbering, const VisibleCellParts* visibleLabels,
                std::int64_t rowsTop, std::int64_t rowsBottom)
        : canvas_(canvas), settings_(settings), g_(geometry), numbering_(numbering),
          visibleLabels_(visibleLabels), rowsTop_(rowsTop), rowsBottom_(rowsBottom),
          a_(settings.HexSide), t_(settings.LineThickness),
          vertical_(settings.Orientation == Orientation::Vertical), width_(geometry.WorkWidth()),
          height_(geometry.WorkHeight()), label_{settings.Orientation, a_, geometry.ShortLeg,
                                                 geometry.LongLeg, t_} {
        plus_ = (t_ - 1) / 2;
        minus_ = t_ / 2;
    }

    // Passes further out than this land wholly outside the work image and draw nothing;
    // stopping there keeps an absurd typed thickness from running for hours.
    static std::int64_t PassReach(const GridSettings& s, const HexGeometry& g) {
        return g.WorkWidth() + g.WorkHeight() + 4 * (std::int64_t{s.HexSide} + g.LongLeg) + 8;
    }

    // The hex whose gap box erases everything before it skips the outline that box erases.
    // index: the hex's place in the drawing order of the whole grid.
    void DrawHex(std::int32_t i, std::int32_t j, std::int64_t index, bool erasedByOwnGap) {
        const HexOrigin origin = ComputeHexOrigin(settings_, g_, i, j);
        const std::int64_t X = origin.X, Y = origin.Y;
        if (!erasedByOwnGap) {
            DrawOutline(X, Y);
            if (settings_.AntiAlias) DrawSmoothing(X, Y);
        }
        if (settings_.Sideless) DrawGaps(origin);
        if (settings_.Numbering) {
            canvas_.SetDrawMode(DrawMode::Replace);
            DrawHexLabel(canvas_, settings_, numbering_, label_, i, j, X, Y,
                         visibleLabels_ != nullptr
                             ? &visibleLabels_->PartsOf(static_cast<std::size_t>(index))
                             : nullptr);
            canvas_.SetDrawMode(DrawMode::Blend);
        }
        if (settings_.CenterMarkers) DrawMarker(origin);
    }

  private:
    void DrawOutline(std::int64_t X, std::int64_t Y) {
        const std::int64_t a = a_, s = g_.ShortLeg, c = g_.LongLeg;
        const Color color = settings_.LineColor();
        const auto [firstPass, farthest] = PassesThatDraw(X, Y);
        for (std::int64_t pass = firstPass; pass < t_; ++pass) {
            const std::int64_t t = PassOffset(pass);
            if (std::abs(t) > farthest) break;
            if (vertical_) {
                Line(X, Y + t, X + a - 1, Y + t, color);                         // top
                Line(X + a + t, Y, X + a + s - 1 + t, Y + c - 1, color);         // upper right
                Line(X + a + s + t, Y + c, X + a + 1 + t, Y + 2 * c - 1, color); // lower right
            } else {
                Line(X, Y + s + t, X + c - 1, Y + 1 + t, color);                 // upper left
                Line(X + c, Y + t, X + 2 * c - 1, Y + s - 1 + t, color);         // upper right
                Line(X + 2 * c + t, Y + s, X + 2 * c + t, Y + s + a - 1, color); // right
            }
        }
    }

    // The passes of a hex at (X, Y) whose lines can store a pixel: from the first pass index on,
    // up to the farthest offset. Passes go out alternately, 0, -1, 1, -2, 2 ..., so those within a
    // range of distances are one run of indices. Each side moves one way with the passes: one
    // moved up and down keeps its columns and needs the offsets that bring it into the rows
    // drawn; one moved sideways keeps its rows and needs the offsets that bring it into the
    // image's columns. The box of a line's ends bounds the pixels it draws, clamped or not, as
    // long as the pixels drawn lie inside the clamp.
    std::pair<std::int64_t, std::int64_t> PassesThatDraw(std::int64_t X, std::int64_t Y) const {
        const std::int64_t everyPass = passReach_;
        if (!beyondClamp_ && (rowsBottom_ - 1 >= LineClamp || width_ - 1 >= LineClamp))
            return {0, everyPass};
        const std::int64_t a = a_, s = g_.ShortLeg, c = g_.LongLeg;
        std::int64_t tLow = std::numeric_limits<std::int64_t>::max();
        std::int64_t tHigh = std::numeric_limits<std::int64_t>::min();
        // A side whose rows are low + t .. high + t and whose columns left .. right stay.
        // (The ends of a short side can come in either order.)
        auto movedUpAndDown = [&](std::int64_t low, std::int64_t high, std::int64_t left,
                                  std::int64_t right) {
            if (low > high) std::swap(low, high);
            if (left > right) std::swap(left, right);
            if (right < 0 || left >= width_) return;
            tLow = std::min(tLow, rowsTop_ - high);
            tHigh = std::max(tHigh, rowsBottom_ - 1 - low);
        };
        // A side whose columns are left + t .. right + t and whose rows low .. high stay.
        auto movedSideways = [&](std::int64_t left, std::int64_t right, std::int64_t low,
                                 std::int64_t high) {
            if (low > high) std::swap(low, high);
            if (left > right) std::swap(left, right);
            if (high < rowsTop_ || low >= rowsBottom_) return;
            tLow = std::min(tLow, -right);
            tHigh = std::max(tHigh, width_ - 1 - left);
        };
        if (vertical_) {
            movedUpAndDown(Y, Y, X, X + a - 1);                        // top
            movedSideways(X + a, X + a + s - 1, Y, Y + c - 1);         // upper right
            movedSideways(X + a + 1, X + a + s, Y + c, Y + 2 * c - 1); // lower right
        } else {
            movedUpAndDown(Y + 1, Y + s, X, X + c - 1);                // upper left
            movedUpAndDown(Y, Y + s - 1, X + c, X + 2 * c - 1);        // upper right
            movedSideways(X + 2 * c, X + 2 * c, Y + s, Y + s + a - 1); // right
        }
        if (tLow > tHigh) return {0, -1};
        const std::int64_t nearest =
            tLow <= 0 && tHigh >= 0 ? 0 : std::min(std::abs(tLow), std::abs(tHigh));
        const std::int64_t farthest =
            std::min(everyPass, std::max(std::abs(tLow), std::abs(tHigh)));
        return {nearest == 0 ? 0 : 2 * nearest - 1, farthest};
    }

    void DrawSmoothing(std::int64_t X, std::int64_t Y) {
        const std::int64_t a = a_, s = g_.ShortLeg, c = g_.LongLeg;
        const Color color = settings_.LineColor();
        auto pair = [&](std::int64_t u) {
            if (vertical_) {
                AALine(X + a + u, Y, X + a + s + u, Y + c, color);
                AALine(X + a + s + u, Y + c, X + a + u, Y + 2 * c, color);
            } else {
                AALine(X, Y + s + u, X + c, Y + u, color);
                AALine(X + c, Y + u, X + 2 * c, Y + s + u, color);
            }
        };
        if (t_ == 1) {
            pair(0);
        } else if (vertical_) {
            pair(plus_);
            pair(-minus_);
        } else {
            pair(-minus_);
            pair(plus_);
        }
    }

    void DrawGaps(HexOrigin origin) {
        canvas_.SetDrawMode(DrawMode::Replace);
        for (const PixelBox& box : SideGapBoxes(settings_, g_, origin))
            Box(box.X, box.Y, box.Width, box.Height, settings_.BackgroundColor());
        canvas_.SetDrawMode(DrawMode::Blend);
    }

    void DrawMarker(HexOrigin origin) {
        for (const PixelBox& box : MarkerBoxes(settings_, g_, origin))
            Box(box.X, box.Y, box.Width, box.Height, settings_.MarkerColor());
    }

    // DrawLine from (x1, y1) to (x2, y2), both included. A straight line is the box of its ends;
    // a slanted one is clamped to the canvas's own line limit, which brings it into int range
    // without moving a pixel. An image wider or taller than that limit would lose the lines
    // beyond it to the clamp, so there the segment is cut to the image instead, and a line that
    // touches the image is drawn as it is.
    void Line(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2, Color color) {
        if (x1 == x2 || y1 == y2) {
            Fill(IntRect::Spanning(x1, y1, x2, y2), color);
            return;
        }
        if (beyondClamp_) {
            canvas_.DrawSegment(x1, y1, x2, y2, color);
            return;
        }
        x1 = std::clamp<std::int64_t>(x1, -LineClamp, LineClamp);
        x2 = std::clamp<std::int64_t>(x2, -LineClamp, LineClamp);
        y1 = std::clamp<std::int64_t>(y1, -LineClamp, LineClamp);
        y2 = std::clamp<std::int64_t>(y2, -LineClamp, LineClamp);
        auto extent = [](std::int64_t from, std::int64_t to) {
            return static_cast<int>(to >= from ? to - from + 1 : to - from - 1);
        };
        canvas_.DrawLine(static_cast<int>(x1), static_cast<int>(y1), extent(x1, x2), extent(y1, y2),
                         color);
    }

    // FillBox with a size that may be negative (turned round) or zero (nothing).
    void Box(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height, Color color) {
        Fill(IntRect::FromSignedSize(x, y, width, height), color);
    }

    // Cut to the image here, where the box is still 64-bit, so what reaches the canvas fits an int.
    void Fill(const IntRect& rect, Color color) {
        const IntRect box = rect.Intersected(bounds_);
        if (box.IsEmpty()) return;
        canvas_.FillBox(static_cast<int>(box.X), static_cast<int>(box.Y),
                        static_cast<int>(box.Width), static_cast<int>(box.Height), color);
    }

    void AALine(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2, Color color) {
        if (!bounds_.Contains(x1, y1) || !bounds_.Contains(x2, y2)) return;
        DrawAALine(canvas_, static_cast<int>(x1), static_cast<int>(y1), static_cast<int>(x2),
                   static_cast<int>(y2), color);
    }

    Canvas& canvas_;
    const GridSettings& settings_;
    const HexGeometry& g_;
    const NumberingState& numbering_;
    const VisibleCellParts* visibleLabels_;
    const std::int64_t rowsTop_, rowsBottom_;
    const std::int64_t a_, t_;
    const bool vertical_;
    const std::int64_t width_, height_;
    const IntRect bounds_{0, 0, width_, height_};
    const bool beyondClamp_ = width_ - 1 > LineClamp || height_ - 1 > LineClamp;
    const LabelGeometry label_;
    const std::int64_t passReach_ = PassReach(settings_, g_);
    std::int64_t plus_ = 0, minus_ = 0;
};

} // namespace

Status CheckGridCounts(const GridSettings& settings, std::int32_t rows, std::int32_t cols) {
    // Values a typed spin box can hold but no grid can be drawn with.
    const struct {
        std::int32_t value;
        const char* label;
    } lowerBounds[] = {
        {settings.HexSide, "Size in pixels of 1 hex side"},
        {cols, "Hexes in 1 row"},
        {rows, "Hexes in 1 column"},
        {settings.LineThickness, "Thickness of hex grid line"},
    };
    for (const auto& bound : lowerBounds) {
        if (bound.value < 1)
            return Status::Failure(std::string(bound.label) + " must be at least 1.");
    }
    return Status::Ok();
}

Result<GridBandPainter> GridBandPainter::Create(const GridSettings& settings,
                                                std::shared_ptr<const FontHandle> numberFont,
                                                std::int32_t rows, std::int32_t cols) {
    if (const Status counts = CheckGridCounts(settings, rows, cols); !counts)
        return Result<GridBandPainter>::Failure(counts.Error());
    GridBandPainter painter;
    painter.settings_ = settings;
    painter.numberFont_ = std::move(numberFont);
    painter.rows_ = rows;
    painter.cols_ = cols;
    painter.geometry_ = ComputeHexGeometry(settings, rows, cols);
    constexpr std::int64_t IntMax = std::numeric_limits<int>::max();
    if (painter.geometry_.WorkWidth() > IntMax || painter.geometry_.WorkHeight() > IntMax)
        return Result<GridBandPainter>::Failure("Image is too large!");
    if (settings.Numbering) painter.numbering_ = PrepareNumbering(settings, rows, cols);
    painter.firstKept_ = painter.FirstKeptHex();
    painter.ComputeReach();
    if (settings.Numbering) painter.FindVisibleLabels();
    return painter;
}

// A gap box that covers the whole image replaces every pixel drawn before it. A thickness far
// beyond the image gives every hex such a box, and drawing what it erases again would cost a
// full-image fill per hex; so drawing starts at the last hex (in drawing order) that has one.
// Returns its place in that order, or -1 when no box covers the image.
std::int64_t GridBandPainter::FirstKeptHex() const {
    if (!settings_.Sideless) return -1;
    const bool vertical = settings_.Orientation == Orientation::Vertical;
    const IntRect bounds{0, 0, geometry_.WorkWidth(), geometry_.WorkHeight()};
    std::int64_t index = 0, last = -1;
    const std::int32_t outer = vertical ? cols_ : rows_, inner = vertical ? rows_ : cols_;
    for (std::int32_t k = -1; k <= outer; ++k) {
        for (std::int32_t l = -1; l <= inner; ++l, ++index) {
            const HexOrigin origin = vertical ? ComputeHexOrigin(settings_, geometry_, k, l)
                                              : ComputeHexOrigin(settings_, geometry_, l, k);
            for (const PixelBox& box : SideGapBoxes(settings_, geometry_, origin)) {
                const IntRect rect = IntRect::FromSignedSize(box.X, box.Y, box.Width, box.Height);
                if (rect.Intersected(bounds) == bounds) last = index;
            }
        }
    }
    return last;
}

// Labels far larger than their hexes cover each other many times over, and composing each whole
// would cost a full-image fill per label; then only what stays visible of each is drawn. The
// cells are listed by the hexes' place in the drawing order.
void GridBandPainter::FindVisibleLabels() {
    const std::shared_ptr<const FontHandle> font =
        numberFont_ ? numberFont_ : FontHandle::Default();
    if (!font) return;
    const HexGeometry& g = geometry_;
    const LabelGeometry label{settings_.Orientation, settings_.HexSide, g.ShortLeg, g.LongLeg,
                              settings_.LineThickness};
    auto cellOf = [&](std::int32_t i, std::int32_t j) {
        const HexOrigin origin = ComputeHexOrigin(settings_, g, i, j);
        return PlaceHexLabel(*font, settings_, numbering_, label, i, j, origin.X, origin.Y).Cell;
    };
    const IntRect work{0, 0, g.WorkWidth(), g.WorkHeight()};
    // Labels of a readable size stop here: even were all as large as the first or the last
    // labelled hex's, together they would cover less than the image.
    double largest = 0;
    const std::int32_t step = std::max<std::int32_t>(numbering_.LabelStep, 1);
    for (const auto& [i, j] : {std::pair{0, 0}, std::pair{cols_ - 1 - (cols_ - 1) % step,
                                                          rows_ - 1 - (rows_ - 1) % step}}) {
        const IntRect cell = cellOf(i, j);
        largest = std::max(largest, static_cast<double>(cell.Width) * cell.Height);
    }
    if (largest * rows_ * cols_ <=
        static_cast<double>(work.Width) * static_cast<double>(work.Height))
        return;
    std::vector<IntRect> cells;
    const bool vertical = settings_.Orientation == Orientation::Vertical;
    const std::int32_t outer = vertical ? cols_ : rows_, inner = vertical ? rows_ : cols_;
    cells.reserve(static_cast<std::size_t>(outer + 2) * static_cast<std::size_t>(inner + 2));
    for (std::int32_t k = -1; k <= outer; ++k)
        for (std::int32_t l = -1; l <= inner; ++l)
            cells.push_back(vertical ? cellOf(k, l) : cellOf(l, k));
    if (CellsOverdrawImage(cells, work))
        visibleLabels_ = std::make_shared<const VisibleCellParts>(cells, work);
}

// Every row any step of a hex can touch, from its origin's Y. The steps are the same for every
// hex up to a rounding of half a pixel that depends on the parity of Y, so the reach is worked
// out at Y = 0 and Y = 1 and widened by one row; a band skips only hexes that cannot touch it.
void GridBandPainter::ComputeReach() {
    const GridSettings& s = settings_;
    const HexGeometry& g = geometry_;
    const std::int64_t a = s.HexSide, sl = g.ShortLeg, c = g.LongLeg, T = s.LineThickness;
    const bool vertical = s.Orientation == Orientation::Vertical;
    std::int64_t top = 0, bottom = 1;                      // rows top .. bottom - 1
    auto cover = [&](std::int64_t from, std::int64_t to) { // rows from .. to - 1
        if (to <= from) return;
        top = std::min(top, from);
        bottom = std::max(bottom, to);
    };
    const std::int64_t reach = GridPainter::PassReach(s, g);
    const std::int64_t up = std::min(T / 2, reach), down = std::min((T - 1) / 2, reach);
    if (vertical) {
        cover(-up, down + 1);
        cover(0, 2 * c);
    } else {
        cover(-up, std::max(sl + down, sl + a - 1) + 1);
    }
    if (s.AntiAlias) {
        // Single-precision steps drift from the ideal line along a long side of a big image.
        const std::int64_t drift = 2 + ((2 * c + 2) * (g.WorkHeight() + 2 * c + 2) >> 20);
        const std::int64_t low = T == 1 ? 0 : T / 2, high = T == 1 ? 0 : (T - 1) / 2;
        if (vertical) {
            cover(-drift, 2 * c + 1 + drift);
        } else {
            cover(-low - drift, sl + high + 2 + drift);
        }
    }
    for (std::int64_t y : {0, 1}) {
        auto boxes = [&](const auto& list) {
            for (const PixelBox& box : list) {
                const IntRect rect = IntRect::FromSignedSize(box.X, box.Y, box.Width, box.Height);
                if (!rect.IsEmpty()) cover(rect.Y - y - 1, rect.Bottom() - y + 1);
            }
        };
        if (s.Sideless) boxes(SideGapBoxes(s, g, {0, y}));
        if (s.CenterMarkers) boxes(MarkerBoxes(s, g, {0, y}));
    }
    if (s.Numbering) {
        const std::shared_ptr<const FontHandle> font =
            numberFont_ ? numberFont_ : FontHandle::Default();
        const int th = font ? font->MeasureTextHeight("0") : 0;
        const LabelGeometry label{s.Orientation, a, sl, c, T};
        for (bool atBottom : {false, true}) {
            const std::int64_t y = LabelPosition(label, atBottom, 0, 0, 0, th).y;
            cover(y - 1, y + th + 1);
        }
    }
    reachTop_ = top;
    reachBottom_ = bottom;
}

void GridBandPainter::DrawWorkRows(Canvas& canvas, std::int64_t top, std::int64_t bottom) const {
    const HexGeometry& g = geometry_;
    top = std::max<std::int64_t>(top, 0);
    bottom = std::min(bottom, g.WorkHeight());
    if (top >= bottom) return;
    canvas.SetDrawMode(DrawMode::Blend);
    canvas.FillBox(0, static_cast<int>(top), static_cast<int>(g.WorkWidth()),
                   static_cast<int>(bottom - top), settings_.BackgroundColor());
    if (numberFont_) canvas.SelectFont(numberFont_);

    // The hexes whose origin's Y lies within reach of the rows, in the drawing order of the
    // whole grid: every other hex stores nothing in them.
    const std::int64_t lowY = top - reachBottom_ + 1, highY = bottom - 1 - reachTop_;
    auto rowsReaching = [&](std::int64_t shift, std::int32_t& first, std::int32_t& last) {
        const std::int64_t from = CeilDiv(lowY - shift - g.Margin, g.RowStep);
        const std::int64_t to = FloorDiv(highY - shift - g.Margin, g.RowStep);
        first = static_cast<std::int32_t>(std::max<std::int64_t>(from, -1));
        last = static_cast<std::int32_t>(std::min<std::int64_t>(to, rows_));
    };
    GridPainter painter(canvas, settings_, g, numbering_, visibleLabels_.get(), top, bottom);
    if (settings_.Orientation == Orientation::Vertical) {
        for (std::int32_t i = -1; i <= cols_; ++i) {
            const std::int64_t shift = ComputeHexOrigin(settings_, g, i, 0).Y - g.Margin;
            std::int32_t first = 0, last = -1;
            rowsReaching(shift, first, last);
            for (std::int32_t j = first; j <= last; ++j) {
                const std::int64_t index = (std::int64_t{i} + 1) * (rows_ + 2) + j + 1;
                if (index >= firstKept_) painter.DrawHex(i, j, index, index == firstKept_);
            }
        }
    } else {
        std::int32_t first = 0, last = -1;
        rowsReaching(0, first, last);
        for (std::int32_t j = first; j <= last; ++j) {
            for (std::int32_t i = -1; i <= cols_; ++i) {
                const std::int64_t index = (std::int64_t{j} + 1) * (cols_ + 2) + i + 1;
                if (index >= firstKept_) painter.DrawHex(i, j, index, index == firstKept_);
            }
        }
    }
}

Status GridBandPainter::DrawBand(RasterImage& band, std::int64_t firstGridRow) const {
    const HexGeometry& g = geometry_;
    if (band.Format() != PixelFormat::Rgba8888 || band.Width() != g.GridWidth)
        return Status::Failure("a band must be an Rgba8888 image as wide as the grid");
    if (firstGridRow < 0 || firstGridRow + band.Height() > g.GridHeight)
        return Status::Failure("the band reaches past the grid");
    const std::int64_t top = g.Margin + firstGridRow;
    Canvas canvas;
    if (!canvas.BeginDrawing(&band,
                             {static_cast<int>(g.Margin), static_cast<int>(top),
                              static_cast<int>(g.WorkWidth()), static_cast<int>(g.WorkHeight())}))
        return Status::Failure("another canvas is open on this thread");
    // The band may hold an earlier band: the work image starts at 0.
    canvas.SetDrawMode(DrawMode::Replace);
    canvas.FillBox(0, 0, canvas.CanvasWidth(), canvas.CanvasHeight(), Transparent);
    DrawWorkRows(canvas, top, top + band.Height());
    return Status::Ok();
}

} // namespace cellweave
