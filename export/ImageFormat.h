// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace cellweave {

// The formats a grid is written in: pictures, and the hexes as polygons for GIS.
enum class ImageFormat { Png, Bmp, Svg, Pdf, GeoJson, GeoPackage };

inline bool IsGisFormat(ImageFormat format) {
    return format == ImageFormat::GeoJson || format == ImageFormat::GeoPackage;
}

// Whether the file name's extension is the vector format's own (.svg, .pdf in any letter case).
bool NameEndsInFormat(const std::string& path, ImageFormat format);

} // namespace cellweave
