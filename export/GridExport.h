// SPDX-License-Identifier: MIT
#pragma once

#include "canvas/FontHandle.h"
#include "canvas/RasterImage.h"
#include "common/ByteSink.h"
#include "common/Progress.h"
#include "common/Result.h"
#include "export/GisGrid.h"
#include "export/ImageFormat.h"
#include "output/PngWriter.h"
#include "render/HexLayout.h"
#include "vector/Poster.h"
#include "vector/VectorFile.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace cellweave {

// The pixel area above which an export is refused before any work starts, unless lifted: the
// 1000 x 1000 grid of side 44 (about 5 Gpx) stays below it, while the largest grids the controls
// allow (936 Gpx at side 600) would run for hours and fill a disk.
inline constexpr std::uint64_t DefaultMaxPixels = 10'000'000'000;

// Nothing when a width x height image is within maxPixels (0: no limit); otherwise the line that
// follows "Image is too large!", naming the size and how the limit is lifted.
std::optional<std::string> PixelLimitRefusal(std::int64_t width, std::int64_t height,
                                             std::uint64_t maxPixels);

// "Vector page = W x H pixels at N ppi".
std::string VectorPageText(const HexLayout& layout, double pixelsPerInch);

// What an export tells its user while it works. Every call comes from the exporting thread.
class ExportReporter : public ProgressReporter {
  public:
    // An informational line: the image size, the bands, the poster's pages.
    virtual void Line(const std::string& text) = 0;
    // A warning that does not stop the export, such as a folder that could not be synced.
    virtual void Warning(const std::string& text) = 0;
};

// Where the grid goes and how. A file is replaced only once the new one is complete; a stream
// (standard output) takes PNG and BMP as they are written.
struct ExportRequest {
    ImageFormat Format = ImageFormat::Png;
    std::string Path;
    ByteSink* Stream = nullptr;
    // A PNG's (and a JPEG's) resolution, when a physical size was asked for.
    PngMetadata Metadata;
    // SVG, PDF and posters: grid pixels per inch on the page.
    double PagePixelsPerInch = 96;
    // An SVG laid out for editing.
    SvgStructure Svg;
    // A PDF of several pages to trim and glue, and the paper's name for the message.
    std::optional<PosterSheet> Poster;
    std::string PaperName;
    // A picture to lay the grid over: the image written is the picture with the grid, at the
    // picture's size; the grid's top-left corner at the offset (an integer layout's; a layout
    // on a map carries its own origin). The picture is only read: the composite is made and
    // written a band of rows at a time.
    const RasterImage* Picture = nullptr;
    std::int64_t OffsetX = 0;
    std::int64_t OffsetY = 0;
    // With a picture: the grid alone, transparent elsewhere, at the picture's size and where it
    // would lie on it, to be laid on the map in another program.
    bool GridOnly = false;
    // The grid of the layout already drawn whole (the window's Create), written as it is.
    const RasterImage* Drawn = nullptr;
    // The bytes the pixels may take; a grid whose work image exceeds it is drawn and saved band
    // by band. 0: half of what the machine can give.
    std::uint64_t MemoryBudget = 0;
    // GeoJSON and GeoPackage: the edges' layer and the placement on a map; PNG and BMP: the
    // world file beside the picture.
    GisOptions Gis;
    // The largest image, in pixels, that may be made; 0: no limit.
    std::uint64_t MaxPixels = DefaultMaxPixels;
};

// Draws the grid of the layout and writes it as the request says: a vector file or a poster, a
// grid drawn onto a picture, a grid with real-valued geometry drawn by the vector painter, or a
// pixel grid drawn and saved band by band within the memory budget. The failure's reason names
// the file where the file is the cause. An image above the request's pixel limit is refused
// with "Image is too large!" and a line on its size before anything is drawn or opened.
[[nodiscard]] Status ExportGrid(const HexLayout& layout,
                                std::shared_ptr<const FontHandle> numberFont,
                                const ExportRequest& request, ExportReporter& reporter);

// Whether the whole work image of the layout fits the budget (0: what the machine can give
// fresh, as the renderer decides): the clipboard and the preview need it whole.
bool WholeGridFits(const HexLayout& layout, std::uint64_t memoryBudget);

} // namespace cellweave
