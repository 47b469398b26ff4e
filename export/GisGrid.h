// SPDX-License-Identifier: MIT
#pragma once

#include "common/Result.h"
#include "render/HexLayout.h"

#include <optional>
#include <string>

namespace cellweave {

// Where the picture's pixels lie on a map: the picture's top-left corner at (X0, Y0) in map
// units, Size map units per pixel, x to the east and y to the north.
struct Georeference {
    double X0 = 0;
    double Y0 = 0;
    double Size = 1;
    bool operator==(const Georeference&) const = default;
};

// What the GIS files and world files carry besides the hexes.
struct GisOptions {
    // A second layer with every side of the grid's hexes once.
    bool Edges = false;
    // None: the picture's pixels with y negated, so that a GIS shows the grid the right way up.
    std::optional<Georeference> Georef;
    // The EPSG code of the map's coordinate system; 0 for none.
    int Epsg = 0;
    // A world file beside a PNG or BMP.
    bool WorldFile = false;
    bool operator==(const GisOptions&) const = default;
};

enum class GisFormat { GeoJson, GeoPackage };

// The affine transform from picture pixels (top-left corner of the picture at 0, 0, y down) to
// the coordinates the GIS files use: x' = X0 + Size x, y' = Y0 - Size y.
RealPoint MapPoint(const GisOptions& options, RealPoint pixel);

// Writes the grid's own hexes (not the ring around them) as one polygon each, in drawing-order
// of columns and rows, with the fields label, column, row, q, r, x, y, z, dcol, drow, centre_x
// and centre_y; with Edges a layer "edges" of line strings follows. Corners shared by
// neighbours are the same numbers in both. (OffsetX, OffsetY) is where the grid's top-left corner
// lies on the picture. The file is replaced only once complete.
[[nodiscard]] Status WriteGisGrid(const std::string& path, GisFormat format,
                                  const HexLayout& layout, const GisOptions& options,
                                  std::int64_t offsetX = 0, std::int64_t offsetY = 0);

// The world file's name beside a picture: .pgw for .png, .bpw for .bmp (the picture's name
// with the extension's first and last letters and a "w").
std::string WorldFileName(const std::string& picturePath);
// The six lines of a world file for a picture placed as the options say.
std::string WorldFileText(const GisOptions& options);
[[nodiscard]] Status WriteWorldFile(const std::string& picturePath, const GisOptions& options);

} // namespace cellweave
