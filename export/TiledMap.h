// SPDX-License-Identifier: MIT
#pragma once

#include "canvas/RasterImage.h"
#include "common/Result.h"
#include "render/HexLayout.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace cellweave {

// The numbers a Tiled hexagonal map needs to draw the layout's grid, in pixels. Tiled lays a
// tile's image with its bottom-left corner on the cell's bottom-left corner, moved by the
// tileset's offset; the tile image here is a cut-out of the grid reaching one hex past the
// hex on every side, so that the map's edge cells also draw the ring around the grid.
struct TiledGeometry {
    bool StaggerX = true; // flat sides up
    bool StaggerOdd = true;
    std::int64_t TileWidth = 0;
    std::int64_t TileHeight = 0;
    std::int64_t SideLength = 0;
    // The tile image and where it is cut from a grid of 3 x 3 hexes (grid-image pixels).
    std::int64_t ImageWidth = 0;
    std::int64_t ImageHeight = 0;
    std::int64_t CutLeft = 0;
    std::int64_t CutTop = 0;
    std::int64_t OffsetX = 0;
    std::int64_t OffsetY = 0;
    // Tiled sizes the map a pixel short of the picture's far line: an empty layer moved by this
    // much widens it to the picture's size.
    std::int64_t GrowX = 0;
    std::int64_t GrowY = 0;
    // Set where Tiled cannot draw the grid exactly: flat sides up with an odd side. Tiled steps
    // two columns by tile width + side, odd for every even tile width, while the grid's two
    // columns are an even 2 (a + s): the map's columns stray from the picture's by up to
    // DriftPixels.
    std::int64_t DriftPixels = 0;
    std::string Warning;
};

// The geometry of the layout's grid in Tiled's terms. Tiled's hex renderer halves an even tile
// size (it drops a tile width's or height's odd pixel), so the tile across the sides is given
// one pixel wider where the grid's is odd: Tiled's half is then the grid's short leg exactly.
TiledGeometry ComputeTiledGeometry(const HexLayout& layout);

// The tile image: the grid of the layout's settings without numbers, 3 x 3 hexes, cut around
// the middle hex.
[[nodiscard]] Result<std::unique_ptr<RasterImage>> DrawTiledTile(const HexLayout& layout);

// The names written beside NAME.tmx: NAME-tile.png and NAME-tile.tsx.
std::string TiledTileImageName(const std::string& mapPath);
std::string TiledTilesetName(const std::string& mapPath);

// The TMX and TSX texts, with the tileset's and image's file names as the map refers to them.
std::string TiledMapText(const HexLayout& layout, const TiledGeometry& geometry,
                         const std::string& tilesetName);
std::string TiledTilesetText(const TiledGeometry& geometry, const std::string& imageName);

// Writes NAME.tmx with its tileset and tile image beside it; the map last, so that a map is
// never left referring to a tileset not yet written. Tiled's maps are whole pixels without a
// turn: a layout with real-valued geometry is written as the nearest whole grid, and what that
// changes is added to the warnings, in pixels.
[[nodiscard]] Status WriteTiledMap(const std::string& mapPath, const HexLayout& layout,
                                   std::vector<std::string>& warnings);

} // namespace cellweave
