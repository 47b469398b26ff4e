// SPDX-License-Identifier: MIT
#pragma once

#include "canvas/FontHandle.h"
#include "canvas/IntRect.h"
#include "canvas/RasterImage.h"
#include "common/Result.h"
#include "render/HexLayout.h"

#include <cstdint>
#include <memory>

namespace cellweave {

// The grid of the layout drawn by the vector painter into a fresh Rgba8888 image of the given
// size, (0, 0) the image's top-left corner and every pixel not drawn transparent: how a grid with
// real-valued geometry becomes pixels. Fails when the image cannot be made.
[[nodiscard]] Result<std::unique_ptr<RasterImage>>
RasterizeGrid(const HexLayout& layout, std::shared_ptr<const FontHandle> numberFont,
              std::int64_t width, std::int64_t height);

// The window of that image at (window.X, window.Y), window.Width x window.Height, drawn alone:
// every pixel as the whole image has it.
[[nodiscard]] Result<std::unique_ptr<RasterImage>>
RasterizeGridWindow(const HexLayout& layout, std::shared_ptr<const FontHandle> numberFont,
                    const IntRect& window);

} // namespace cellweave
