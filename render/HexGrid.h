// SPDX-License-Identifier: MIT
#pragma once

#include "canvas/FontHandle.h"
#include "canvas/RasterImage.h"
#include "render/GridSettings.h"
#include "render/RenderReporter.h"

#include <cstdint>
#include <memory>

namespace cellweave {

// The renderer: turns the settings into GridImage, which it owns and replaces on every
// successful rendering.
class HexGridRenderer {
  public:
    explicit HexGridRenderer(RenderReporter& reporter) : reporter_(reporter) {}

    // Renders hexesPerColumn rows of hexesPerRow columns with every other input taken from the
    // settings, the labels in numberFont (the canvas's default font when there is none).
    // Returns 1 when a new GridImage was made; 0 when the settings are refused or the work image
    // cannot be made, leaving the previous GridImage in place.
    int CreateHexGrid(const GridSettings& settings, std::shared_ptr<const FontHandle> numberFont,
                      std::int32_t hexesPerColumn, std::int32_t hexesPerRow);

    const RasterImage* GridImage() const { return gridImage_.get(); }

  private:
    RenderReporter& reporter_;
    std::unique_ptr<RasterImage> gridImage_;
};

} // namespace cellweave
