// SPDX-License-Identifier: MIT
#include "cli/VectorOutput.h"

#include "render/HexGeometry.h"
#include "vector/VectorFile.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

namespace cellweave {
namespace {

std::optional<VectorFormat> FormatOfName(const std::string& path) {
    std::string name = std::filesystem::path(path).filename().string();
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    auto endsWith = [&](const std::string& tail) {
        return name.size() >= tail.size() &&
               name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
    };
    if (endsWith(".svg")) return VectorFormat::Svg;
    if (endsWith(".pdf")) return VectorFormat::Pdf;
    return std::nullopt;
}

} // namespace

bool WriteVectorOutputTakes(const std::string& path) {
    return FormatOfName(path).has_value();
}

std::optional<int> WriteVectorOutput(const std::string& path, const GridSettings& settings,
                                     std::shared_ptr<const FontHandle> numberFont,
                                     double pixelsPerInch) {
    const std::optional<VectorFormat> format = FormatOfName(path);
    if (!format) return std::nullopt;
    if (settings.HexSide >= 1 && settings.HexesPerRow >= 1 && settings.HexesPerColumn >= 1) {
        const HexGeometry g =
            ComputeHexGeometry(settings, settings.HexesPerColumn, settings.HexesPerRow);
        std::printf("Vector page = %lld x %lld pixels at %g ppi\n",
                    static_cast<long long>(g.GridWidth), static_cast<long long>(g.GridHeight),
                    pixelsPerInch);
        std::fflush(stdout);
    }
    const Status written =
        WriteVectorFile(path, *format, settings, std::move(numberFont), pixelsPerInch);
    if (!written) {
        std::fprintf(stderr, "cellweave-render: %s\n", written.Error().c_str());
        return 1;
    }
    std::error_code ignored;
    const std::filesystem::path shown = std::filesystem::absolute(path, ignored);
    std::printf("Image file saved as: %s\n", (shown.empty() ? path : shown.string()).c_str());
    return 0;
}

} // namespace cellweave
