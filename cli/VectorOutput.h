// SPDX-License-Identifier: MIT
#pragma once

#include "canvas/FontHandle.h"
#include "cli/OptionValues.h"
#include "common/Result.h"
#include "render/HexLayout.h"

#include <memory>
#include <string>

namespace cellweave {

// Whether the name ends in the format's extension, .svg or .pdf, in any letter case.
bool NameEndsInFormat(const std::string& path, ImageFormat format);

// "Vector page = W x H pixels at P ppi"; empty for settings no grid can be drawn with.
std::string VectorPageText(const HexLayout& layout, double pixelsPerInch);

// The grid written as an SVG or PDF file, one grid pixel 1 / pixelsPerInch inch on the page.
Status WriteVectorOutput(const std::string& path, ImageFormat format, const HexLayout& layout,
                         std::shared_ptr<const FontHandle> numberFont, double pixelsPerInch);

} // namespace cellweave
