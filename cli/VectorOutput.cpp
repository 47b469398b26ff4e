// SPDX-License-Identifier: MIT
#include "cli/VectorOutput.h"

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

std::string VectorPageText(const HexLayout& layout, double pixelsPerInch) {
    char text[128];
    std::snprintf(text, sizeof text, "Vector page = %lld x %lld pixels at %g ppi",
                  static_cast<long long>(layout.ImageWidth()),
                  static_cast<long long>(layout.ImageHeight()), pixelsPerInch);
    return text;
}

Status WriteVectorOutput(const std::string& path, ImageFormat format, const HexLayout& layout,
                         std::shared_ptr<const FontHandle> numberFont, double pixelsPerInch) {
    return WriteVectorFile(path, format == ImageFormat::Svg ? VectorFormat::Svg : VectorFormat::Pdf,
                           layout, std::move(numberFont), pixelsPerInch);
}

} // namespace cellweave
