// SPDX-License-Identifier: MIT
#pragma once

#include "canvas/FontHandle.h"
#include "common/ByteSink.h"
#include "common/Result.h"
#include "render/HexLayout.h"

#include <memory>
#include <string>

namespace cellweave {

enum class VectorFormat { Svg, Pdf };

// Draws the grid CreateHexGrid would render from these settings (HexesPerColumn rows of
// HexesPerRow columns) as vectors: the same sides, stubs, markers, labels and boxes at the same
// places and thicknesses, with the labels as text in numberFont (the canvas's default font when
// there is none, as in the renderer). One grid pixel measures 1 / pixelsPerInch inch on the page.
[[nodiscard]] Status EncodeVectorGrid(ByteSink& sink, VectorFormat format, const HexLayout& layout,
                                      std::shared_ptr<const FontHandle> numberFont,
                                      double pixelsPerInch = 96);

// The same into a file that replaces the one at the path only once it is complete.
[[nodiscard]] Status WriteVectorFile(const std::string& path, VectorFormat format,
                                     const HexLayout& layout,
                                     std::shared_ptr<const FontHandle> numberFont,
                                     double pixelsPerInch = 96);

} // namespace cellweave
