// SPDX-License-Identifier: MIT
#pragma once

#include "common/Result.h"
#include "render/HexLayout.h"

#include <cstdint>
#include <string>

namespace cellweave {

// How a grid lies on one picture, kept beside it so that the picture opens again as it was left.
struct MapAlignment {
    std::string PicturePath;
    MapPlacement Placement;
    std::int32_t HexesPerRow = 10;
    std::int32_t HexesPerColumn = 10;
    bool operator==(const MapAlignment&) const = default;
};

// "map.jpg" -> "map.jpg.cellweave"
std::string MapAlignmentPath(const std::string& picturePath);

// Readable "name = value" lines, one per field.
std::string FormatMapAlignment(const MapAlignment& alignment);
// Unknown names and blank or "#" lines are passed over, so that a later version's file still
// opens; a known name with a value out of range or not a number fails with the line's number.
Result<MapAlignment> ParseMapAlignment(const std::string& text);

// Replaces the file only once the new one is complete.
[[nodiscard]] Status WriteMapAlignment(const std::string& path, const MapAlignment& alignment);
Result<MapAlignment> ReadMapAlignment(const std::string& path);

} // namespace cellweave
