// SPDX-License-Identifier: MIT
#pragma once

#include "canvas/FontHandle.h"
#include "render/GridSettings.h"

#include <memory>
#include <optional>
#include <string>

namespace cellweave {

// The command's answer for an output named *.svg or *.pdf (any letter case): the grid written as
// that vector file at pixelsPerInch (one grid pixel is 1 / pixelsPerInch inch on the page), the
// path or the failure printed, and the exit code (0 written, 1 not). Nothing for any other name,
// which the raster writers take. Whether the name ends in .svg or .pdf, so that WriteVectorOutput
// writes it.
bool WriteVectorOutputTakes(const std::string& path);

std::optional<int> WriteVectorOutput(const std::string& path, const GridSettings& settings,
                                     std::shared_ptr<const FontHandle> numberFont,
                                     double pixelsPerInch = 96);

} // namespace cellweave
