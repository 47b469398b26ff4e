// SPDX-License-Identifier: MIT
#include "render/HexLayout.h"

#include "common/Numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace cellweave {
namespace {

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { // b > 0
    return a / b - (a % b != 0 && a < 0 ? 1 : 0);
}

std::int64_t CeilDiv(std::int64_t a, std::int64_t b) { // b > 0
    return -FloorDiv(-a, b);
}

// The letters of the integer grid. Single-precision angle, sine and cosine, and each product
// rounded to single precision: RoundHalfAway takes its argument to float first.
HexGeometry ComputeHexGeometry(const GridSettings& settings, std::int32_t rows, std::int32_t cols) {
    HexGeometry g;
    const std::int64_t a = settings.HexSide;
    const float angle = 0.5235988f;
    const float sine = std::sin(angle);
    const float cosine = std::cos(angle);
    g.ShortLeg = RoundHalfAway(static_cast<float>(static_cast<float>(a) * sine));
    g.LongLeg = RoundHalfAway(static_cast<float>(static_cast<float>(a) * cosine));
    const std::int64_t s = g.ShortLeg, c = g.LongLeg;
    const bool vertical = settings.Orientation == Orientation::Vertical;
    g.ColumnStep = vertical ? a + s : 2 * c;
    g.RowStep = vertical ? 2 * c : a + s;
    g.Margin = a + 2 * s;
    g.GridWidth = g.ColumnStep * cols + (vertical ? s : c) + 1;
    g.GridHeight = g.RowStep * rows + (vertical ? c : s) + 1;
    g.MarkerGrow = a / 44 - 1;
    g.StubFraction = static_cast<float>(settings.StubSize / 100.0);
    g.SideStub = RoundHalfAway(static_cast<double>(a) * g.StubFraction);
    g.LegStub = RoundHalfAway(static_cast<double>(c) * g.StubFraction);
    return g;
}

// Values a typed spin box can hold but no grid can be drawn with.
Status CheckCounts(const GridSettings& settings, std::int32_t rows, std::int32_t cols) {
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

// Whether the indent moves column (Vertical) or row (Horizontal) `index` by c.
bool Indented(const GridSettings& settings, std::int32_t index) {
    return (index % 2 == 0) == settings.IndentFirst;
}

} // namespace

IntPoint HexSideSegment::LastPixel() const {
    auto sign = [](std::int64_t v) -> std::int64_t { return v > 0 ? 1 : v < 0 ? -1 : 0; };
    return {To.X - sign(To.X - From.X), To.Y - sign(To.Y - From.Y)};
}

bool HexSideSegment::AlongX() const {
    return std::abs(To.X - From.X) > std::abs(To.Y - From.Y);
}

bool MapPlacement::IsWholePixels() const {
    return Side == std::floor(Side) && OriginX == std::floor(OriginX) &&
           OriginY == std::floor(OriginY) && Angle == 0 && Stretch == 1;
}

Result<HexLayout> HexLayout::Create(const GridSettings& settings) {
    return Create(settings, settings.HexesPerColumn, settings.HexesPerRow);
}

Result<HexLayout> HexLayout::Create(const GridSettings& settings, std::int32_t rows,
                                    std::int32_t cols) {
    if (Status counts = CheckCounts(settings, rows, cols); !counts)
        return Result<HexLayout>::Failure(counts.Error());
    HexLayout layout;
    layout.settings_ = settings;
    layout.rows_ = rows;
    layout.cols_ = cols;
    layout.geometry_ = ComputeHexGeometry(settings, rows, cols);
    layout.numbering_ = PrepareNumbering(settings, rows, cols);
    return layout;
}

Result<HexLayout> HexLayout::CreateOnMap(const GridSettings& settings, const MapPlacement& map) {
    if (!std::isfinite(map.Side) || !std::isfinite(map.OriginX) || !std::isfinite(map.OriginY) ||
        !std::isfinite(map.Angle) || !std::isfinite(map.Stretch))
        return Result<HexLayout>::Failure("The grid's placement must be finite numbers");
    if (!(map.Side >= 1))
        return Result<HexLayout>::Failure("Size in pixels of 1 hex side must be at least 1.");
    if (!(map.Stretch > 0)) return Result<HexLayout>::Failure("The stretch must be above 0");
    GridSettings whole = settings;
    // The integer letters of the nearest whole side size the margin and the reach; the map's
    // own drawing uses the real values.
    whole.HexSide = static_cast<std::int32_t>(std::min(std::round(map.Side), 1.0e9));
    Result<HexLayout> layout = Create(whole);
    if (!layout) return layout;
    layout->map_ = map;
    const bool vertical = layout->Vertical();
    const double a = map.Side, s = a / 2, c = a * std::sqrt(3.0) / 2 * map.Stretch;
    const double width =
        vertical ? (a + s) * settings.HexesPerRow + s + 1 : 2 * c * settings.HexesPerRow + c + 1;
    const double height = vertical ? 2 * c * settings.HexesPerColumn + c + 1
                                   : (a + s) * settings.HexesPerColumn + s + 1;
    layout->geometry_.GridWidth =
        static_cast<std::int64_t>(std::max(1.0, std::ceil(map.OriginX + width)));
    layout->geometry_.GridHeight =
        static_cast<std::int64_t>(std::max(1.0, std::ceil(map.OriginY + height)));
    return layout;
}

std::int64_t HexLayout::HexCount() const {
    return (std::int64_t{rows_} + 2) * (std::int64_t{cols_} + 2);
}

std::int64_t HexLayout::DrawingIndex(std::int32_t i, std::int32_t j) const {
    return Vertical() ? (std::int64_t{i} + 1) * (rows_ + 2) + j + 1
                      : (std::int64_t{j} + 1) * (cols_ + 2) + i + 1;
}

void HexLayout::HexAt(std::int64_t index, std::int32_t& i, std::int32_t& j) const {
    const std::int64_t inner = Vertical() ? std::int64_t{rows_} + 2 : std::int64_t{cols_} + 2;
    const auto outer = static_cast<std::int32_t>(index / inner - 1);
    const auto within = static_cast<std::int32_t>(index % inner - 1);
    i = Vertical() ? outer : within;
    j = Vertical() ? within : outer;
}

HexOrigin HexLayout::Origin(std::int32_t i, std::int32_t j) const {
    const HexGeometry& g = geometry_;
    const std::int64_t c = g.LongLeg, M = g.Margin;
    if (Vertical())
        return {i * g.ColumnStep + g.ShortLeg + M,
                j * g.RowStep + (Indented(settings_, i) ? c : 0) + M};
    return {i * g.ColumnStep + (Indented(settings_, j) ? c : 0) + M, j * g.RowStep + M};
}

std::array<IntPoint, 6> HexLayout::Corners(std::int32_t i, std::int32_t j) const {
    const HexOrigin o = Origin(i, j);
    const std::int64_t a = settings_.HexSide, s = geometry_.ShortLeg, c = geometry_.LongLeg;
    const std::int64_t X = o.X, Y = o.Y;
    if (Vertical())
        return {{{X, Y},
                 {X + a, Y},
                 {X + a + s, Y + c},
                 {X + a, Y + 2 * c},
                 {X, Y + 2 * c},
                 {X - s, Y + c}}};
    return {{{X + c, Y},
             {X + 2 * c, Y + s},
             {X + 2 * c, Y + s + a},
             {X + c, Y + 2 * s + a},
             {X, Y + s + a},
             {X, Y + s}}};
}

std::array<HexSideSegment, 3> HexLayout::Sides(HexOrigin o) const {
    const std::int64_t a = settings_.HexSide, s = geometry_.ShortLeg, c = geometry_.LongLeg;
    const std::int64_t X = o.X, Y = o.Y;
    // Level and flat slanted sides move up and down with the passes, steep and upright ones
    // sideways.
    if (Vertical())
        return {{{{X, Y}, {X + a, Y}, true},
                 {{X + a, Y}, {X + a + s, Y + c}, false},
                 {{X + a + s, Y + c}, {X + a, Y + 2 * c}, false}}};
    return {{{{X, Y + s}, {X + c, Y}, true},
             {{X + c, Y}, {X + 2 * c, Y + s}, true},
             {{X + 2 * c, Y + s}, {X + 2 * c, Y + s + a}, false}}};
}

std::array<IntRect, 3> HexLayout::GapBoxes(HexOrigin o) const {
    const HexGeometry& g = geometry_;
    const std::int64_t a = settings_.HexSide, s = g.ShortLeg, c = g.LongLeg;
    const std::int64_t T = settings_.LineThickness, X = o.X, Y = o.Y;
    const std::int64_t side = g.SideStub, leg = g.LegStub, halfUp = (T + 1) / 2;
    if (Vertical()) {
        return {IntRect::FromSignedSize(X + side + T / 2, Y - T, a - 2 * side - T + 2, 2 * T),
                IntRect::FromSignedSize(X + a, Y + leg + halfUp, s + 1, c - 2 * leg - T),
                IntRect::FromSignedSize(X + a, Y + c + leg + halfUp, s + 1, c - 2 * leg - T)};
    }
    return {IntRect::FromSignedSize(X + leg + halfUp, Y, c - 2 * leg - T, s + 1),
            IntRect::FromSignedSize(X + c + leg + halfUp, Y, c - 2 * leg - T, s + 1),
            IntRect::FromSignedSize(X - T,
                                    RoundHalfEven(static_cast<double>(Y + s + side) + T / 2.0),
                                    2 * T, a - 2 * side - T + 2)};
}

std::array<IntRect, 2> HexLayout::MarkerBoxes(HexOrigin o) const {
    const HexGeometry& g = geometry_;
    const std::int64_t a = settings_.HexSide, s = g.ShortLeg, c = g.LongLeg, e = g.MarkerGrow;
    const bool dots = settings_.MarkerStyle == MarkerStyle::Dots;
    auto box = IntRect::FromSignedSize;
    if (Vertical()) {
        const std::int64_t cx = o.X + a / 2, cy = o.Y + c;
        if (dots) return {box(cx - e - 1, cy - e - 1, 2 * e + 3, 2 * e + 3), IntRect{}};
        return {box(cx, cy - e - 2, 1, 2 * e + 5), box(cx - e - 2, cy, 2 * e + 5, 1)};
    }
    const std::int64_t cx = o.X + c;
    const double cy = static_cast<double>(o.Y + s) + a / 2.0;
    if (dots) {
        return {
            box(cx - e - 1, RoundHalfEven(cy - static_cast<double>(e) - 1), 2 * e + 3, 2 * e + 3),
            IntRect{}};
    }
    return {box(cx, RoundHalfEven(cy - static_cast<double>(e) - 2), 1, 2 * e + 5),
            box(cx - e - 2, RoundHalfEven(cy), 2 * e + 5, 1)};
}

IntPoint HexLayout::LabelPosition(HexOrigin o, int tw, int th) const {
    const std::int64_t a = settings_.HexSide, s = geometry_.ShortLeg, c = geometry_.LongLeg;
    const std::int64_t t = settings_.LineThickness, X = o.X, Y = o.Y;
    const bool atBottom = numbering_.NumbersAtBottom;
    if (Vertical()) {
        const std::int64_t x = X + a / 2 - tw / 2;
        return {x, atBottom ? Y + 2 * c - (t / 2 + th + 1) : Y + t / 2 + 1};
    }
    const std::int64_t x = RoundHalfEven(static_cast<double>(X + c) - tw / 2.0);
    return {x, atBottom ? Y + (a + s) - th / 2 : Y + 3 * (th / 4) + t / 2 + 2};
}

std::string HexLayout::LabelText(std::int32_t i, std::int32_t j) const {
    return HexLabelText(settings_, numbering_, i, j);
}

HexCoordinates HexLayout::Coordinates(std::int32_t i, std::int32_t j) const {
    // Half of the moved index, taken towards the side the indent moves: with odd columns (rows)
    // moved, column 1 sits half a step lower (further right) than column 0.
    const bool oddMoved = Indented(settings_, 1);
    auto half = [&](std::int32_t index) -> std::int32_t {
        const std::int64_t parity = ((index % 2) + 2) % 2;
        return static_cast<std::int32_t>(FloorDiv(oddMoved ? index - parity : index + parity, 2));
    };
    HexCoordinates h;
    h.Column = i;
    h.Row = j;
    if (Vertical()) {
        h.Q = i;
        h.R = j - half(i);
        h.DoubledColumn = h.Q;
        h.DoubledRow = 2 * h.R + h.Q;
    } else {
        h.Q = i - half(j);
        h.R = j;
        h.DoubledColumn = 2 * h.Q + h.R;
        h.DoubledRow = h.R;
    }
    h.S = -h.Q - h.R;
    return h;
}

RealPoint HexLayout::Centre(std::int32_t i, std::int32_t j) const {
    const std::array<RealPoint, 6> corners = RealCorners(i, j);
    // Opposite corners are symmetric about the centre in every layout.
    return {(corners[0].X + corners[3].X) / 2, (corners[0].Y + corners[3].Y) / 2};
}

std::array<RealPoint, 6> HexLayout::RealCorners(std::int32_t i, std::int32_t j) const {
    std::array<RealPoint, 6> real;
    if (!map_) {
        const std::array<IntPoint, 6> corners = Corners(i, j);
        const double shift = 0.5 - static_cast<double>(geometry_.Margin);
        for (std::size_t k = 0; k < 6; ++k)
            real[k] = {static_cast<double>(corners[k].X) + shift,
                       static_cast<double>(corners[k].Y) + shift};
        return real;
    }
    const MapPlacement& m = *map_;
    const double a = m.Side, s = a / 2, root = std::sqrt(3.0) / 2;
    double X = 0, Y = 0;
    if (Vertical()) {
        const double c = a * root * m.Stretch;
        X = i * (a + s) + s;
        Y = j * 2 * c + (Indented(settings_, i) ? c : 0);
        real = {{{X, Y},
                 {X + a, Y},
                 {X + a + s, Y + c},
                 {X + a, Y + 2 * c},
                 {X, Y + 2 * c},
                 {X - s, Y + c}}};
    } else {
        const double c = a * root * m.Stretch;
        X = i * 2 * c + (Indented(settings_, j) ? c : 0);
        Y = j * (a + s);
        real = {{{X + c, Y},
                 {X + 2 * c, Y + s},
                 {X + 2 * c, Y + s + a},
                 {X + c, Y + 2 * s + a},
                 {X, Y + s + a},
                 {X, Y + s}}};
    }
    // The grid's pixel centres sit half a pixel in from its corner, as in the integer layout;
    // then the turn about the grid's corner and the move to the origin.
    const double turn = m.Angle * 3.14159265358979323846 / 180;
    const double cosine = std::cos(turn), sine = std::sin(turn);
    for (RealPoint& p : real) {
        const double x = p.X + 0.5, y = p.Y + 0.5;
        p = {m.OriginX + x * cosine - y * sine, m.OriginY + x * sine + y * cosine};
    }
    return real;
}

std::int64_t HexLayout::PassReach() const {
    return geometry_.WorkWidth() + geometry_.WorkHeight() +
           4 * (std::int64_t{settings_.HexSide} + geometry_.LongLeg) + 8;
}

HexReach HexLayout::Reach(std::int64_t labelWidth, std::int64_t labelHeight) const {
    const GridSettings& st = settings_;
    const HexGeometry& g = geometry_;
    const std::int64_t a = st.HexSide, c = g.LongLeg, T = st.LineThickness;
    HexReach reach{0, 0, 1, 1};
    auto cover = [&](const IntRect& rect) {
        if (rect.IsEmpty()) return;
        reach.Left = std::min(reach.Left, rect.X);
        reach.Top = std::min(reach.Top, rect.Y);
        reach.Right = std::max(reach.Right, rect.Right());
        reach.Bottom = std::max(reach.Bottom, rect.Bottom());
    };
    // The rounding of half pixels depends on the parity of the origin: every item is placed at
    // the four parities and widened by one pixel.
    for (std::int64_t x : {0, 1}) {
        for (std::int64_t y : {0, 1}) {
            auto widened = [&](IntRect rect, std::int64_t by) {
                cover(
                    {rect.X - x - by, rect.Y - y - by, rect.Width + 2 * by, rect.Height + 2 * by});
            };
            const HexOrigin origin{x, y};
            // The sides' passes move them across their line by up to half the thickness, and
            // the smoothing's single-precision steps drift from the ideal line along a long
            // side of a big image.
            std::int64_t across = std::min(T / 2 + 1, PassReach());
            if (st.AntiAlias) across += 2 + ((2 * c + 2) * (g.WorkHeight() + 2 * c + 2) >> 20);
            for (const HexSideSegment& side : Sides(origin))
                widened(IntRect::Spanning(side.From.X, side.From.Y, side.To.X, side.To.Y),
                        across + 1);
            if (st.Sideless)
                for (const IntRect& box : GapBoxes(origin)) widened(box, 1);
            if (st.CenterMarkers)
                for (const IntRect& box : MarkerBoxes(origin)) widened(box, 1);
            if (st.Numbering) {
                // Labels are centred on a column of the hex: the widest reaches half its width
                // either side.
                const std::int64_t middle = Vertical() ? x + a / 2 : x + c;
                const std::int64_t top = LabelPosition(origin, 0, static_cast<int>(labelHeight)).Y;
                widened({middle - labelWidth / 2 - 1, top, labelWidth + 2, labelHeight}, 1);
            }
        }
    }
    return reach;
}

HexRange HexLayout::HexesTouching(const IntRect& window, const HexReach& reach) const {
    const HexGeometry& g = geometry_;
    const std::int64_t M = g.Margin, c = g.LongLeg;
    // Hex (i, j) touches columns X + Left .. X + Right - 1 and rows Y + Top .. Y + Bottom - 1,
    // with its origin X = M + base + i x ColumnStep + a shift of 0 or c for the indent.
    auto range = [](std::int64_t low, std::int64_t high, std::int64_t base, std::int64_t step,
                    std::int64_t shiftMin, std::int64_t shiftMax, std::int64_t reachLow,
                    std::int64_t reachHigh, std::int32_t count, std::int32_t& first,
                    std::int32_t& last) {
        const std::int64_t from = CeilDiv(low - (reachHigh - 1) - base - shiftMax, step);
        const std::int64_t to = FloorDiv(high - 1 - reachLow - base - shiftMin, step);
        first = static_cast<std::int32_t>(std::clamp<std::int64_t>(from, -1, count + 1));
        last = static_cast<std::int32_t>(std::clamp<std::int64_t>(to, -2, count));
    };
    HexRange r;
    if (window.IsEmpty()) return r;
    const bool vertical = Vertical();
    range(window.X, window.Right(), M + (vertical ? g.ShortLeg : 0), g.ColumnStep, 0,
          vertical ? 0 : c, reach.Left, reach.Right, cols_, r.FirstColumn, r.LastColumn);
    range(window.Y, window.Bottom(), M, g.RowStep, 0, vertical ? c : 0, reach.Top, reach.Bottom,
          rows_, r.FirstRow, r.LastRow);
    return r;
}

} // namespace cellweave
