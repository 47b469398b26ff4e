// SPDX-License-Identifier: MIT
#pragma once

#include "canvas/RasterImage.h"
#include "common/Result.h"
#include "render/HexGrid.h"
#include "ui/CommandContext.h"

#include <memory>
#include <optional>
#include <string>

namespace cellweave {

class PrintJob;
class RenderReporter;
class SettingsCommands;
class SwatchCommands;

// The ways the grid leaves the program: image files, the clipboard, the printer and the preview.
class OutputCommands {
  public:
    OutputCommands(CommandContext& context, RenderReporter& reporter,
                   const SettingsCommands& settings, const SwatchCommands& swatches);

    void Create();
    void ExportGridImage();
    void CopyImageToClipboard(const RasterImage& image);
    void PrintGrid();
    void ShowPreview();

    const RasterImage* GridImage() const { return renderer_.GridImage(); }
    const RasterImage* PreviewImage() const { return previewImage_.get(); }
    float PrintScale() const { return printScale_; }

  private:
    int RenderHexGrid();
    std::optional<std::string> ChooseImagePath();
    Status WriteGridFile(const std::string& path, const RasterImage& grid) const;
    bool DrawGridOnPage(PrintJob& job);

    CommandContext& context_;
    const SettingsCommands& settings_;
    const SwatchCommands& swatches_;
    HexGridRenderer renderer_;
    std::unique_ptr<RasterImage> previewImage_;
    float printScale_;
};

} // namespace cellweave
