// SPDX-License-Identifier: MIT
#pragma once

#include "canvas/RasterImage.h"
#include "common/Result.h"
#include "render/GridSettings.h"
#include "render/HexLayout.h"

#include <optional>

namespace cellweave {

// A hex lattice found in a picture. The model: the upright regular lattice of side Side, scaled
// by Stretch across its flats (vertically for Vertical, flat sides up; horizontally for
// Horizontal, points up), then turned by Angle degrees (clockwise on screen) about a centre.
// CentreX, CentreY: the lattice's hex centre nearest the point 0,0, in pixel coordinates where
// the top-left pixel's centre is 0.5,0.5. Angle lies in (-15, 15].
struct FoundGrid {
    cellweave::Orientation Orientation = cellweave::Orientation::Vertical;
    double Side = 0;
    double CentreX = 0;
    double CentreY = 0;
    double Angle = 0;
    double Stretch = 1;
    double Confidence = 0;
};

// The hex lattice printed on (or painted as tiles into) the picture, or none when the picture
// holds no hex grid: a photograph, noise, square or triangle grids, brick walls, random lines.
// Fails, with the reason, only when the search runs out of memory: that is no answer either way.
Result<std::optional<FoundGrid>> FindHexGrid(const RasterImage& picture);

// The grid to the decimals `cellweave-render --find-grid` prints (side and stretch four, angle
// three), so that the window and the command set the same grid.
FoundGrid AsPrinted(FoundGrid grid);

// Where a layout of these settings (their orientation replaced by the grid's) must go so that
// its hex centres land on the found lattice: the side, angle and stretch of the grid, and an
// origin that puts the layout's Centre(0, 0) on a lattice centre at or above and left of the
// picture's top-left corner, so that a grid fitted from there covers the picture.
Result<MapPlacement> PlacementForGrid(const FoundGrid& grid, const GridSettings& settings);

// What the map window's "Find grid" asks: the picture in, the orientation, placement and
// confidence out, or none; the grid as printed and the origin to three decimals, as the command's
// options give them.
struct FoundPlacement {
    cellweave::Orientation Orientation = cellweave::Orientation::Vertical;
    MapPlacement Placement;
    double Confidence = 0;
};
Result<std::optional<FoundPlacement>> FindGridPlacement(const RasterImage& picture,
                                                        const GridSettings& settings);

} // namespace cellweave
