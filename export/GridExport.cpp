// SPDX-License-Identifier: MIT
#include "export/GridExport.h"

#include "canvas/MemoryBudget.h"
#include "export/BandedOutput.h"
#include "export/MapComposite.h"
#include "export/TiledMap.h"
#include "files/AtomicFileWriter.h"
#include "output/BmpWriter.h"
#include "output/ImageFile.h"
#include "output/ImageStream.h"
#include "output/JpegWriter.h"
#include "vector/VectorFile.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

namespace cellweave {
namespace {

bool IsVector(ImageFormat format) {
    return format == ImageFormat::Svg || format == ImageFormat::Pdf;
}

std::uint64_t BudgetOf(const ExportRequest& request) {
    return request.MemoryBudget != 0 ? request.MemoryBudget : UsableMemoryBytes() / 2;
}

// The file, or the stream, a raster image goes to, opened before any drawing so that a folder
// that does not take it is known at once.
class RasterTarget {
  public:
    explicit RasterTarget(const ExportRequest& request) : request_(request) {}

    // What can be known before drawing is known before drawing: whether the image fits a BMP's
    // size fields, and, by creating the fresh file, whether the folder takes it.
    Status Open(std::int64_t width, std::int64_t height) {
        if (request_.Format == ImageFormat::Bmp) {
            if (const auto header = BuildBmpHeader(width, height); !header)
                return Status::Failure("Cannot write \"" + request_.Path + "\": " + header.Error());
        }
        if (request_.Stream != nullptr) return Status::Ok();
        return file_.Open(request_.Path);
    }

    ByteSink& Sink() { return request_.Stream != nullptr ? *request_.Stream : file_; }

    // A failed write already names the file and the system's reason; a refusal does not.
    Status Failed(Status failure) {
        if (request_.Stream != nullptr || file_.Failed()) return failure;
        file_.Discard();
        return Status::Failure("Cannot write \"" + request_.Path + "\": " + failure.Error());
    }

    Status Commit(ExportReporter& reporter) {
        if (request_.Stream != nullptr) return Status::Ok();
        if (Status committed = file_.Commit(); !committed) return committed;
        if (!file_.Warning().empty()) reporter.Warning(file_.Warning());
        return Status::Ok();
    }

    // A whole image through the encoder of the format, with the saving's progress.
    Status WriteWhole(const RasterImage& image, ExportReporter& reporter) {
        ProgressReporter* saving = &reporter;
        const ImageEncoder encode = Encoder();
        const Status written = request_.Stream != nullptr
                                   ? encode(image, Sink(), saving)
                                   : WriteImageFile(file_, image, encode, saving);
        reporter.Finished();
        if (!written) return written;
        if (!file_.Warning().empty()) reporter.Warning(file_.Warning());
        return Status::Ok();
    }

    // The stream writer of the format, on that many threads where the format has them.
    Result<std::unique_ptr<ImageStreamWriter>> CreateWriter(std::int64_t width, std::int64_t height,
                                                            PixelFormat format, int threads) {
        switch (request_.Format) {
        case ImageFormat::Bmp:
            return CreateBmpStream(Sink(), width, height, format);
        case ImageFormat::Jpeg:
            return CreateJpegStream(Sink(), width, height, format, nullptr,
                                    {.PixelsPerInch = request_.Metadata.PixelsPerInch});
        default:
            return CreatePngStreamOnThreads(Sink(), width, height, format, {}, threads,
                                            request_.Metadata);
        }
    }

    // What the writer holds of its own beside the band it is given.
    std::uint64_t WriterBytes(std::int64_t width, int threads) const {
        const auto rowBytes = static_cast<std::uint64_t>(width) * 4;
        switch (request_.Format) {
        case ImageFormat::Bmp:
            // a row, as the bands have always been planned (its block of 1 MiB comes on top)
            return rowBytes;
        case ImageFormat::Jpeg:
            // its row, and libjpeg's strips of 16 rows and tables
            return rowBytes * 17 + (1u << 20);
        default:
            return PngStreamMemoryBytes(width, threads);
        }
    }

  private:
    // The whole-image encoder of the format, bound to the request's metadata.
    ImageEncoder Encoder() const {
        switch (request_.Format) {
        case ImageFormat::Bmp:
            return EncodeBmp;
        case ImageFormat::Jpeg:
            return [ppi = request_.Metadata.PixelsPerInch](const RasterImage& image, ByteSink& sink,
                                                           ProgressReporter* progress) {
                return EncodeJpeg(image, sink, {.PixelsPerInch = ppi}, progress);
            };
        default:
            return [metadata = request_.Metadata](const RasterImage& image, ByteSink& sink,
                                                  ProgressReporter* progress) {
                return EncodePng(image, sink, progress, metadata);
            };
        }
    }

    const ExportRequest& request_;
    AtomicFileWriter file_;
};

// Why a memory budget is refused: what it cannot hold, and the least budget that holds it, in the
// form --max-memory takes.
std::string TooLittleMemory(std::uint64_t budget, std::uint64_t least, const std::string& what) {
    const std::uint64_t mebibytes = (least + (1u << 20) - 1) >> 20;
    return "a memory budget of " + std::to_string(budget >> 20) + " MiB cannot hold " + what +
           ": it takes at least " + std::to_string(std::max<std::uint64_t>(mebibytes, 16)) +
           " MiB (--max-memory " + std::to_string(std::max<std::uint64_t>(mebibytes, 16)) + "M)";
}

std::uint64_t ImageBytes(std::int64_t width, std::int64_t height) {
    return static_cast<std::uint64_t>(std::max<std::int64_t>(width, 0)) *
           static_cast<std::uint64_t>(std::max<std::int64_t>(height, 0)) * sizeof(Color);
}

// cairo holds a page's whole drawing until the page is written: a grid that would take more
// than the budget is refused before anything is drawn, with the budget that would hold it.
Status VectorPageFits(const HexLayout& layout, const ExportRequest& request) {
    const std::uint64_t need = VectorPageMemoryBytes(layout);
    const std::uint64_t budget = BudgetOf(request);
    if (need <= budget) return Status::Ok();
    const std::string format = request.Poster                       ? "a poster"
                               : request.Format == ImageFormat::Svg ? "an SVG"
                                                                    : "a PDF";
    return Status::Failure(
        (request.Stream != nullptr ? "Cannot write to standard output: "
                                   : "Cannot write \"" + request.Path + "\": ") +
        TooLittleMemory(budget, need,
                        "the drawing of " + std::to_string(layout.Columns()) + " x " +
                            std::to_string(layout.Rows()) + " hexes that " + format +
                            " page is made of (PNG and BMP are drawn in bands within any budget)"));
}

Status ExportPoster(const HexLayout& layout, std::shared_ptr<const FontHandle> numberFont,
                    const ExportRequest& request, ExportReporter& reporter) {
    if (Status fits = VectorPageFits(layout, request); !fits) return fits;
    const Result<PosterLayout> poster =
        ComputePosterLayout(*request.Poster, layout, request.PagePixelsPerInch);
    if (!poster) return Status::Failure("Cannot write \"" + request.Path + "\": " + poster.Error());
    reporter.Line("poster: " + std::to_string(1 + poster->TileCount()) + " pages of " +
                  request.PaperName + " (1 overview + " + std::to_string(poster->Columns) + " × " +
                  std::to_string(poster->Rows) + " tiles)");
    return WritePosterFile(request.Path, layout, std::move(numberFont), request.PagePixelsPerInch,
                           *poster);
}

Status ExportVector(const HexLayout& layout, std::shared_ptr<const FontHandle> numberFont,
                    const ExportRequest& request, ExportReporter& reporter) {
    if (Status fits = VectorPageFits(layout, request); !fits) return fits;
    reporter.Line(VectorPageText(layout, request.PagePixelsPerInch));
    const VectorFormat format =
        request.Format == ImageFormat::Svg ? VectorFormat::Svg : VectorFormat::Pdf;
    if (request.Stream != nullptr) {
        return EncodeVectorGrid(*request.Stream, format, layout, std::move(numberFont),
                                request.PagePixelsPerInch, request.Svg);
    }
    return WriteVectorFile(request.Path, format, layout, std::move(numberFont),
                           request.PagePixelsPerInch, request.Svg);
}

// The PNG writer's threads each hold pieces of rows; where those, beside what the budget holds
// already (a picture), would take more than three quarters of it, the single stream, which
// holds a row, leaves the bands their room.
int PngWriterThreads(std::int64_t width, std::uint64_t budget, std::uint64_t besides = 0) {
    const int threads = PngStreamThreads();
    return besides + PngStreamMemoryBytes(width, threads) > budget / 4 * 3 ? 1 : threads;
}

// The most rows a composite's band holds: a row of the map grid's tiles.
constexpr std::int64_t CompositeBandRowsMost = MapTileSize;

// The bands a composite is written in: of CompositeBandRowsMost rows where the budget holds them
// beside the picture and the writer, fewer where it does not, down to one. Each band takes its
// composed rows and the grid's rows under them.
Result<std::int64_t> CompositeBandRows(std::uint64_t budget, std::int64_t width,
                                       std::int64_t height, std::uint64_t pictureBytes,
                                       std::uint64_t writerBytes, bool onPicture) {
    const std::uint64_t rowBytes = 2 * ImageBytes(width, 1);
    const std::uint64_t taken = pictureBytes + writerBytes;
    const std::uint64_t rows = taken < budget ? (budget - taken) / rowBytes : 0;
    if (rows >= 1)
        return std::min(static_cast<std::int64_t>(std::min<std::uint64_t>(
                            rows, static_cast<std::uint64_t>(CompositeBandRowsMost))),
                        height);
    char what[160];
    std::snprintf(what, sizeof what, "the picture (%.1f MiB) and one row of the grid over it",
                  static_cast<double>(pictureBytes) / (1 << 20));
    return Result<std::int64_t>::Failure(
        TooLittleMemory(budget, taken + rowBytes, onPicture ? what : "one row of the grid"));
}

// The grid over a picture (or alone at the picture's size, or a grid with real-valued geometry
// at its own size) composed a band of rows at a time, each band saved while the next is composed:
// neither the whole grid nor the whole composite is ever held, and the picture stays as it is.
Status ExportComposite(const HexLayout& layout, std::shared_ptr<const FontHandle> numberFont,
                       const ExportRequest& request, ExportReporter& reporter,
                       RasterTarget& target) {
    const RasterImage* picture = request.Picture;
    Result<MapComposite> composite =
        picture == nullptr ? MapComposite::Create(layout, std::move(numberFont), nullptr)
        : request.GridOnly
            ? MapComposite::CreateOverlay(layout, std::move(numberFont), picture->Width(),
                                          picture->Height(), request.OffsetX, request.OffsetY)
            : MapComposite::Create(layout, std::move(numberFont), picture, request.OffsetX,
                                   request.OffsetY);
    if (!composite) return target.Failed(Status::Failure(composite.Error()));
    const std::int64_t width = composite->Width(), height = composite->Height();
    const PixelFormat format =
        picture != nullptr && !request.GridOnly ? picture->Format() : PixelFormat::Rgba8888;
    const std::uint64_t budget = BudgetOf(request);
    const std::uint64_t pictureBytes =
        picture != nullptr ? ImageBytes(picture->Width(), picture->Height()) : 0;
    const int threads = PngWriterThreads(width, budget, pictureBytes);
    const Result<std::int64_t> bandRows =
        CompositeBandRows(budget, width, height, pictureBytes, target.WriterBytes(width, threads),
                          picture != nullptr);
    if (!bandRows) return target.Failed(Status::Failure(bandRows.Error()));

    // an integer grid is told at its own size, as the renderer tells it
    reporter.Line(layout.Map() ? ImageSizeText(width, height)
                               : ImageSizeText(layout.ImageWidth(), layout.ImageHeight()));
    if (*bandRows < std::min(CompositeBandRowsMost, height)) {
        reporter.Line("Composed and saved in bands of " + std::to_string(*bandRows) +
                      " rows to stay within " + std::to_string(budget >> 20) + " MiB");
    }
    Result<std::unique_ptr<ImageStreamWriter>> writer =
        target.CreateWriter(width, height, format, threads);
    Status written = writer ? Status::Ok() : Status::Failure(writer.Error());
    MapScratch scratch;
    if (written) {
        written = WriteBands(
            **writer, height, *bandRows,
            [&](std::int64_t first, std::int64_t rows) {
                return composite->Compose({0, first, width, rows}, scratch);
            },
            &reporter);
    }
    reporter.Finished();
    if (!written) return target.Failed(written);
    return target.Commit(reporter);
}

// The grid drawn a band of rows at a time, each band saved while the next is drawn, within the
// memory budget whatever the grid's size; the pixels are those of the whole rendering.
Status ExportInBands(const HexLayout& layout, std::shared_ptr<const FontHandle> numberFont,
                     const ExportRequest& request, ExportReporter& reporter, RasterTarget& target) {
    const std::uint64_t budget = BudgetOf(request);
    const std::int64_t width = layout.ImageWidth();
    const int threads = PngWriterThreads(width, budget);
    const std::uint64_t writerBytes = target.WriterBytes(width, threads);
    const BandPlan plan = PlanBands(layout, budget, writerBytes);
    if (plan.BandRows == 0)
        return target.Failed(Status::Failure(
            TooLittleMemory(budget, plan.LeastBudget, "one row of the grid beside the writer's")));

    Result<GridBandPainter> painter = GridBandPainter::Create(layout, std::move(numberFont));
    if (!painter) return Status::Failure(painter.Error());
    reporter.Line(ImageSizeText(painter->GridWidth(), painter->GridHeight()));
    if (plan.LimitedByMemory) {
        reporter.Line("Drawn and saved in bands of " + std::to_string(plan.BandRows) +
                      " rows to stay within " + std::to_string(budget >> 20) + " MiB");
    }
    Result<std::unique_ptr<ImageStreamWriter>> writer = target.CreateWriter(
        painter->GridWidth(), painter->GridHeight(), PixelFormat::Rgba8888, threads);
    Status written = writer ? Status::Ok() : Status::Failure(writer.Error());
    if (written) written = WriteGridInBands(*painter, **writer, plan.BandRows, &reporter);
    reporter.Finished();
    if (!written) return target.Failed(written);
    return target.Commit(reporter);
}

// The grid is drawn at its own size whatever the output; onto a picture, the picture's size is
// written as well.
Status WithinPixelLimit(const HexLayout& layout, const ExportRequest& request) {
    std::optional<std::string> refused =
        PixelLimitRefusal(layout.ImageWidth(), layout.ImageHeight(), request.MaxPixels);
    if (!refused && request.Picture != nullptr) {
        refused = PixelLimitRefusal(request.Picture->Width(), request.Picture->Height(),
                                    request.MaxPixels);
    }
    if (refused) return Status::Failure("Image is too large!\n" + *refused);
    return Status::Ok();
}

} // namespace

bool NameEndsInFormat(const std::string& path, ImageFormat format) {
    if (!IsVector(format)) return false;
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

std::optional<std::string> PixelLimitRefusal(std::int64_t width, std::int64_t height,
                                             std::uint64_t maxPixels) {
    const auto area = static_cast<long double>(std::max<std::int64_t>(width, 0)) *
                      static_cast<long double>(std::max<std::int64_t>(height, 0));
    if (maxPixels == 0 || area <= static_cast<long double>(maxPixels)) return std::nullopt;
    char text[256];
    std::snprintf(text, sizeof text,
                  "%lld x %lld pixels (%.3Lg Gpx) is above the limit of %llu pixels; "
                  "--max-pixels N or --max-pixels none lifts it",
                  static_cast<long long>(width), static_cast<long long>(height), area / 1e9L,
                  static_cast<unsigned long long>(maxPixels));
    return std::string(text);
}

bool WholeGridFits(const HexLayout& layout, std::uint64_t memoryBudget) {
    const auto bytes = static_cast<long double>(layout.WorkWidth()) *
                       static_cast<long double>(layout.WorkHeight()) * 4.0L;
    if (bytes > static_cast<long double>(UINT64_MAX / 2)) return false;
    if (memoryBudget == 0) return CanBackFreshMemory(static_cast<std::uint64_t>(bytes));
    return bytes <= static_cast<long double>(memoryBudget);
}

namespace {

Status ExportPicture(const HexLayout& layout, std::shared_ptr<const FontHandle> numberFont,
                     const ExportRequest& request, ExportReporter& reporter) {
    if (request.Poster) return ExportPoster(layout, std::move(numberFont), request, reporter);
    if (IsVector(request.Format))
        return ExportVector(layout, std::move(numberFont), request, reporter);

    RasterTarget target(request);
    const bool onPicture = request.Picture != nullptr;
    const std::int64_t width = onPicture ? request.Picture->Width() : layout.ImageWidth();
    const std::int64_t height = onPicture ? request.Picture->Height() : layout.ImageHeight();
    if (Status opened = target.Open(width, height); !opened) return opened;
    if (layout.Map() || onPicture)
        return ExportComposite(layout, std::move(numberFont), request, reporter, target);
    if (request.Drawn != nullptr) return target.WriteWhole(*request.Drawn, reporter);
    return ExportInBands(layout, std::move(numberFont), request, reporter, target);
}

} // namespace

Status ExportGrid(const HexLayout& layout, std::shared_ptr<const FontHandle> numberFont,
                  const ExportRequest& request, ExportReporter& reporter) {
    if (Status within = WithinPixelLimit(layout, request); !within) return within;
    if (request.Format == ImageFormat::Tmx) {
        if (request.Stream != nullptr)
            return Status::Failure("a Tiled map is written to files, not a stream");
        std::vector<std::string> warnings;
        const Status written = WriteTiledMap(request.Path, layout, warnings);
        for (const std::string& warning : warnings) reporter.Warning(warning);
        return written;
    }
    if (IsGisFormat(request.Format)) {
        if (request.Stream != nullptr)
            return Status::Failure("GeoJSON and GeoPackage are written to a file, not a stream");
        return WriteGisGrid(request.Path,
                            request.Format == ImageFormat::GeoJson ? GisFormat::GeoJson
                                                                   : GisFormat::GeoPackage,
                            layout, request.Gis, request.OffsetX, request.OffsetY);
    }
    if (Status written = ExportPicture(layout, std::move(numberFont), request, reporter); !written)
        return written;
    const bool picture = request.Format == ImageFormat::Png || request.Format == ImageFormat::Bmp;
    if (request.Gis.WorldFile && picture && request.Stream == nullptr && !request.Poster)
        return WriteWorldFile(request.Path, request.Gis);
    return Status::Ok();
}

} // namespace cellweave
