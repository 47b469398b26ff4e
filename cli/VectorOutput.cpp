// SPDX-License-Identifier: MIT
#include "cli/VectorOutput.h"

#include "render/HexGeometry.h"
#include "vector/VectorFile.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

namespace cellweave {

bool NameEndsInFormat(const std::string& path, ImageFormat format) {
    if (format != ImageFormat::Svg && format != ImageFormat::Pdf) return false;
    std::string name = std::filesystem::path(path).filename().string();
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    const std::string tail = format == ImageFormat::Svg ? ".svg" : ".pdf";
    return name.size() > tail.size() &&
           name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
}

std::string VectorPageText(const GridSettings& settings, double pixelsPerInch) {
    if (settings.HexSide < 1 || settings.HexesPerRow < 1 || settings.HexesPerColumn < 1) return {};
    const HexGeometry g =
        ComputeHexGeometry(settings, settings.HexesPerColumn, settings.HexesPerRow);
    char text[128];
    std::snprintf(text, sizeof text, "Vector page = %lld x %lld pixels at %g ppi",
                  static_cast<long long>(g.GridWidth), static_cast<long long>(g.GridHeight),
                  pixelsPerInch);
    return text;
}

Status WriteVectorOutput(const std::string& path, ImageFormat format, const GridSettings& settings,
                         std::shared_ptr<const FontHandle> numberFont, double pixelsPerInch) {
    return WriteVectorFile(path, format == ImageFormat::Svg ? VectorFormat::Svg : VectorFormat::Pdf,
                           settings, std::move(numberFont), pixelsPerInch);
}

} // namespace cellweave
