// SPDX-License-Identifier: MIT
#pragma once

#include "canvas/IntRect.h"
#include "common/Result.h"
#include "render/GridSettings.h"
#include "render/HexGeometry.h"
#include "render/Numbering.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace cellweave {

// Where a hex's drawing starts, in work-image pixels: the left end of the top side (Vertical) or
// the left side's x and the top corner's y (Horizontal). See the picture in HexGeometry.h.
struct HexOrigin {
    std::int64_t X = 0;
    std::int64_t Y = 0;
};

struct IntPoint {
    std::int64_t X = 0;
    std::int64_t Y = 0;
    bool operator==(const IntPoint&) const = default;
};

struct RealPoint {
    double X = 0;
    double Y = 0;
};

// One side between two corners of a hex, in work-image pixels. The raster draws it from From up
// to one pixel short of To (LastPixel), once per thickness pass, each pass moved by its offset
// up and down or sideways.
struct HexSideSegment {
    IntPoint From;
    IntPoint To;
    bool PassesMoveUpAndDown = false;
    IntPoint LastPixel() const;
    bool AlongX() const;
    bool Slanted() const { return From.X != To.X && From.Y != To.Y; }
};

// A hex in the coordinate systems other programs use. Offset: the column and row of the loops,
// 0 for the first hex of the grid and -1 for the ring drawn around it. Axial (q, r) and cube
// (q, r, s with q + r + s = 0) follow the offset columns (Vertical) or rows (Horizontal) that
// the indent moves; doubled coordinates count half steps along the moved axis.
struct HexCoordinates {
    std::int32_t Column = 0;
    std::int32_t Row = 0;
    std::int32_t Q = 0;
    std::int32_t R = 0;
    std::int32_t S = 0;
    std::int32_t DoubledColumn = 0;
    std::int32_t DoubledRow = 0;
    bool operator==(const HexCoordinates&) const = default;
};

// The rows and columns a hex's drawing can reach, relative to its origin: rows Top .. Bottom - 1
// and columns Left .. Right - 1.
struct HexReach {
    std::int64_t Left = 0;
    std::int64_t Top = 0;
    std::int64_t Right = 1;
    std::int64_t Bottom = 1;
};

// The hexes of the loops from (FirstColumn, FirstRow) to (LastColumn, LastRow), both included;
// empty when a last is below its first.
struct HexRange {
    std::int32_t FirstColumn = 0;
    std::int32_t LastColumn = -1;
    std::int32_t FirstRow = 0;
    std::int32_t LastRow = -1;
    bool IsEmpty() const { return LastColumn < FirstColumn || LastRow < FirstRow; }
};

// A grid laid on a map with real-valued geometry: a side in pixels with decimals, the grid
// image's top-left corner at (OriginX, OriginY) of the map, turned by Angle degrees (clockwise on
// screen) about that corner, and stretched by Stretch across the flats (vertically for flat
// sides up, horizontally for points up).
struct MapPlacement {
    double Side = 44;
    double OriginX = 0;
    double OriginY = 0;
    double Angle = 0;
    double Stretch = 1;
    bool operator==(const MapPlacement&) const = default;

    // A whole side, a whole origin, no turn and no stretch: the integer layout draws it.
    bool IsWholePixels() const;
};

// The one model of a grid that every output asks: made once from the settings (the only place
// their counts, sizes and thickness are checked), it tells the image size, the letters of the
// geometry, the drawing order, and for each hex of the loops (the ring of -1 and count included)
// its origin, corners, sides, gap and marker boxes, label, reach and coordinates, and which
// hexes can touch a window of the image.
class HexLayout {
  public:
    // The grid of the settings with their counts, or with these counts. Fails with the texts the
    // window shows for a side, count or thickness below 1.
    static Result<HexLayout> Create(const GridSettings& settings);
    static Result<HexLayout> Create(const GridSettings& settings, std::int32_t rows,
                                    std::int32_t cols);
    // A grid with real-valued geometry for a map; the settings give everything but the side.
    static Result<HexLayout> CreateOnMap(const GridSettings& settings, const MapPlacement& map);

    const GridSettings& Settings() const { return settings_; }
    std::int32_t Rows() const { return rows_; }
    std::int32_t Columns() const { return cols_; }
    bool Vertical() const { return settings_.Orientation == Orientation::Vertical; }
    const HexGeometry& Geometry() const { return geometry_; }
    const NumberingState& Numbering() const { return numbering_; }
    // Set for a layout made with CreateOnMap.
    const std::optional<MapPlacement>& Map() const { return map_; }

    // The grid image; the work image adds the margin on every side.
    std::int64_t ImageWidth() const { return geometry_.GridWidth; }
    std::int64_t ImageHeight() const { return geometry_.GridHeight; }
    std::int64_t Margin() const { return geometry_.Margin; }
    std::int64_t WorkWidth() const { return geometry_.WorkWidth(); }
    std::int64_t WorkHeight() const { return geometry_.WorkHeight(); }

    // Hexes are drawn by columns (Vertical) or rows (Horizontal), from the ring's -1 to the
    // count, and within each from -1 to the other count. The place of hex (i, j) in that order,
    // and the hex at a place.
    std::int64_t HexCount() const;
    std::int64_t DrawingIndex(std::int32_t i, std::int32_t j) const;
    void HexAt(std::int64_t index, std::int32_t& i, std::int32_t& j) const;
    template <class Visit> void ForEachHexInDrawingOrder(Visit visit) const {
        const std::int32_t outer = Vertical() ? cols_ : rows_, inner = Vertical() ? rows_ : cols_;
        for (std::int32_t k = -1; k <= outer; ++k)
            for (std::int32_t l = -1; l <= inner; ++l) Vertical() ? visit(k, l) : visit(l, k);
    }

    HexOrigin Origin(std::int32_t i, std::int32_t j) const;
    // The six corners clockwise from the top side's left end (Vertical) or from the top corner
    // (Horizontal), in work-image pixels.
    std::array<IntPoint, 6> Corners(std::int32_t i, std::int32_t j) const;
    // The three sides a hex draws; its neighbours draw the other three, so every side of the
    // grid is drawn once: the top, upper right and lower right (Vertical) or the upper left,
    // upper right and right (Horizontal).
    std::array<HexSideSegment, 3> Sides(HexOrigin origin) const;
    // The three boxes a sideless hex clears in the background colour, leaving the stubs.
    std::array<IntRect, 3> GapBoxes(HexOrigin origin) const;
    // The centre marker as filled boxes: a dot is the first box alone (the second is empty), a
    // crosshair its upright stroke and then its level one, each one pixel wide.
    std::array<IntRect, 2> MarkerBoxes(HexOrigin origin) const;
    // The top-left corner of the text cell of a tw x th label in the hex with this origin.
    IntPoint LabelPosition(HexOrigin origin, int textWidth, int textHeight) const;
    // The text the numbering gives hex (i, j); empty when it gets none.
    std::string LabelText(std::int32_t i, std::int32_t j) const;
    HexCoordinates Coordinates(std::int32_t i, std::int32_t j) const;

    // A hex's centre and corners in grid-image coordinates where the top-left pixel's centre is
    // (0.5, 0.5): for the integer layout the centres of the pixels the raster puts there, for a
    // map layout the real-valued position on the map.
    RealPoint Centre(std::int32_t i, std::int32_t j) const;
    std::array<RealPoint, 6> RealCorners(std::int32_t i, std::int32_t j) const;

    // Passes of the line further out than this land wholly outside the work image.
    std::int64_t PassReach() const;
    // Every row and column the raster drawing of a hex can touch, from its origin, with labels
    // of at most labelWidth x labelHeight pixels: sides at their thickness, smoothing, gap and
    // marker boxes and labels, widened by one for the rounding that depends on the origin.
    HexReach Reach(std::int64_t labelWidth, std::int64_t labelHeight) const;
    // The hexes whose drawing, reaching as far as `reach`, can touch the work-image window; the
    // rest store nothing there. Columns and rows of the loops, the ring included.
    HexRange HexesTouching(const IntRect& window, const HexReach& reach) const;

  private:
    HexLayout() = default;

    GridSettings settings_;
    std::int32_t rows_ = 0, cols_ = 0;
    HexGeometry geometry_;
    NumberingState numbering_;
    std::optional<MapPlacement> map_;
};

} // namespace cellweave
