// SPDX-License-Identifier: MIT
#include "export/GridExport.h"
#include "export/MapComposite.h"
#include "export/PictureUnderlay.h"
#include "export/tests/KeptReports.h"
#include "export/tests/MapPictures.h"
#include "output/BmpWriter.h"
#include "output/JpegWriter.h"
#include "output/tests/PngReadBack.h"
#include "render/HexGrid.h"
#include "render/HexLayout.h"
#include "render/tests/LayoutOf.h"
#include "testing/ScratchFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace cellweave {
namespace {

using test::ReadBytes;
using test::ScratchFolder;

// What the export says, kept.
Status Export(const HexLayout& layout, ImageFormat format, const std::string& path,
              double pixelsPerInch = 96) {
    ExportRequest request;
    request.Format = format;
    request.Path = path;
    request.PagePixelsPerInch = pixelsPerInch;
    test::KeptReports reports;
    return ExportGrid(layout, nullptr, request, reports);
}

TEST(GridExport, NamesMustEndInTheirFormatsExtensionInAnyCase) {
    const struct {
        const char* Name;
        ImageFormat Format;
        bool Fits;
    } cases[] = {
        {"grid.svg", ImageFormat::Svg, true},      {"GRID.PDF", ImageFormat::Pdf, true},
        {"a/grid.Pdf", ImageFormat::Pdf, true},    {"grid.pdf", ImageFormat::Svg, false},
        {"grid.svg.png", ImageFormat::Svg, false}, {"svg", ImageFormat::Svg, false},
        {".svg", ImageFormat::Svg, false},         {"grid.png", ImageFormat::Png, false},
    };
    for (const auto& c : cases) EXPECT_EQ(NameEndsInFormat(c.Name, c.Format), c.Fits) << c.Name;
}

TEST(GridExport, WritesTheFormatAskedFor) {
    GridSettings settings;
    settings.HexesPerRow = 2;
    settings.HexesPerColumn = 2;
    ScratchFolder folder;
    const HexLayout layout = LayoutOf(settings);
    ASSERT_TRUE(Export(layout, ImageFormat::Svg, folder.File("a.svg")));
    ASSERT_TRUE(Export(layout, ImageFormat::Pdf, folder.File("b.pdf")));
    EXPECT_EQ(ReadBytes(folder.File("a.svg")).substr(0, 5), "<?xml");
    EXPECT_EQ(ReadBytes(folder.File("b.pdf")).substr(0, 5), "%PDF-");
    const HexGeometry& g = layout.Geometry();
    EXPECT_EQ(VectorPageText(layout, 150), "Vector page = " + std::to_string(g.GridWidth) + " x " +
                                               std::to_string(g.GridHeight) + " pixels at 150 ppi");
}

TEST(GridExport, FailureKeepsTheOldFileAndSaysWhy) {
    ScratchFolder folder;
    EXPECT_FALSE(Export(LayoutOf({}), ImageFormat::Svg, folder.File("missing/grid.svg")));
    // A page beyond what the vector file can hold.
    test::WriteBytes(folder.File("grid.pdf"), "old");
    const Status written = Export(LayoutOf({}), ImageFormat::Pdf, folder.File("grid.pdf"), 1e-6);
    EXPECT_FALSE(written);
    EXPECT_FALSE(written.Error().empty());
    EXPECT_EQ(ReadBytes(folder.File("grid.pdf")), "old");
}

// A grid whose work image exceeds the budget is drawn and saved band by band; its pixels are the
// whole rendering's, in every raster format.
TEST(GridExport, SavesAGridLargerThanTheBudgetInBandsWithTheWholeGridsPixels) {
    GridSettings settings;
    settings.HexesPerRow = 40, settings.HexesPerColumn = 30, settings.Sideless = true;
    settings.CenterMarkers = true, settings.LineThickness = 3;
    const HexLayout layout = LayoutOf(settings);
    NullRenderReporter quiet;
    HexGridRenderer renderer(quiet);
    ASSERT_EQ(renderer.CreateHexGrid(settings, nullptr, 30, 40), 1);
    const RasterImage& whole = *renderer.GridImage();
    ScratchFolder folder;
    for (const ImageFormat format : {ImageFormat::Png, ImageFormat::Bmp}) {
        ExportRequest request;
        request.Format = format;
        request.Path = folder.File(format == ImageFormat::Png ? "grid.png" : "grid.bmp");
        request.MemoryBudget = 2 << 20; // far less than the work image's 10 MB
        test::KeptReports reports;
        ASSERT_TRUE(ExportGrid(layout, nullptr, request, reports));
        ASSERT_GE(reports.lines.size(), 2u);
        EXPECT_EQ(reports.lines[1].rfind("Drawn and saved in bands of ", 0), 0u)
            << reports.lines[1];
        EXPECT_EQ(reports.last, "Working " + std::to_string(whole.Height()) + "/" +
                                    std::to_string(whole.Height()));
        if (format == ImageFormat::Bmp) continue; // the BMP's bytes are checked below
        const Result<std::unique_ptr<RasterImage>> read = test::ReadPngFile(request.Path);
        ASSERT_TRUE(read) << read.Error();
        ASSERT_EQ((*read)->Width(), whole.Width());
        ASSERT_EQ((*read)->Height(), whole.Height());
        for (int y = 0; y < whole.Height(); ++y)
            ASSERT_EQ(0, std::memcmp((*read)->Row(y), whole.Row(y),
                                     static_cast<std::size_t>(whole.Width()) * 4))
                << "row " << y;
    }
    ASSERT_TRUE(WriteBmpFile(folder.File("whole.bmp"), whole));
    EXPECT_EQ(ReadBytes(folder.File("grid.bmp")), ReadBytes(folder.File("whole.bmp")));
}

// The grid drawn whole, as the renderer or the vector painter draws it, and laid onto a copy of
// the picture, or placed in a transparent image of the picture's size, or alone.
enum class Onto { Picture, GridOnly, Nothing };
std::unique_ptr<RasterImage> DrawnWhole(const HexLayout& layout, const RasterImage& picture,
                                        Onto onto, int offsetX, int offsetY) {
    std::unique_ptr<RasterImage> grid;
    if (layout.Map()) {
        const std::int64_t width = onto == Onto::Nothing ? layout.ImageWidth() : picture.Width();
        const std::int64_t height = onto == Onto::Nothing ? layout.ImageHeight() : picture.Height();
        grid = std::move(*RasterizeMapGrid(layout, nullptr, width, height, {0, 0, width, height}));
        offsetX = offsetY = 0;
    } else {
        NullRenderReporter quiet;
        HexGridRenderer renderer(quiet);
        EXPECT_EQ(
            renderer.CreateHexGrid(layout.Settings(), nullptr, layout.Rows(), layout.Columns()), 1);
        grid = CopyImageRegion(*renderer.GridImage(), 0, 0, renderer.GridImage()->Width(),
                               renderer.GridImage()->Height());
    }
    if (onto == Onto::Nothing) return grid;
    if (onto == Onto::Picture) {
        auto composite = CopyImageRegion(picture, 0, 0, picture.Width(), picture.Height());
        EXPECT_TRUE(LayGridOnto(*composite, *grid, offsetX, offsetY));
        return composite;
    }
    auto overlay = CreateRasterImage(picture.Width(), picture.Height(), PixelFormat::Rgba8888);
    const Color opacity = grid->HasAlpha() ? 0 : 0xFF000000u;
    for (int y = 0; y < grid->Height(); ++y)
        for (int x = 0; x < grid->Width(); ++x)
            if (x + offsetX >= 0 && x + offsetX < picture.Width() && y + offsetY >= 0 &&
                y + offsetY < picture.Height())
                overlay->Row(y + offsetY)[x + offsetX] = grid->Row(y)[x] | opacity;
    return overlay;
}

// Differing pixels of two images, or -1 when their sizes differ.
int Differing(const RasterImage& a, const RasterImage& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return -1;
    return test::DifferingPixels(a, b);
}

// A map's output is composed and saved a band of rows at a time, the picture only read; the file
// holds what drawing the grid whole and laying it on the picture gives, in every format.
TEST(GridExport, GridOnAPictureIsComposedInBandsWithThePixelsOfTheWholeDrawing) {
    const struct {
        const char* Name;
        MapPlacement Placement;
        Onto Where;
        ImageFormat Format;
    } cases[] = {
        {"whole pixels onto the picture", {20, 7, -5, 0, 1}, Onto::Picture, ImageFormat::Png},
        {"whole pixels, BMP", {20, -3, 11, 0, 1}, Onto::Picture, ImageFormat::Bmp},
        {"whole pixels, JPEG", {20, 7, 5, 0, 1}, Onto::Picture, ImageFormat::Jpeg},
        {"real-valued onto the picture",
         {20.5, 3.25, 4.5, 1.2, 1.03},
         Onto::Picture,
         ImageFormat::Png},
        {"real-valued, JPEG", {20.5, 3.25, 4.5, 1.2, 1.03}, Onto::Picture, ImageFormat::Jpeg},
        {"whole pixels, grid alone", {20, 7, -5, 0, 1}, Onto::GridOnly, ImageFormat::Png},
        {"real-valued, grid alone", {18.75, -2.5, 1, -3, 0.95}, Onto::GridOnly, ImageFormat::Png},
        {"real-valued, no picture", {21.4, 2.5, 3.5, 2, 1}, Onto::Nothing, ImageFormat::Png},
    };
    const auto picture = test::MakeMapPicture(620, 1700);
    const auto before = CopyImageRegion(*picture, 0, 0, picture->Width(), picture->Height());
    ScratchFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        GridSettings settings;
        settings.HexesPerRow = 24;
        settings.HexesPerColumn = 40;
        settings.CenterMarkers = true;
        Result<HexLayout> layout = MapLayout(settings, c.Placement);
        ASSERT_TRUE(layout) << layout.Error();
        const int offsetX = static_cast<int>(c.Placement.OriginX);
        const int offsetY = static_cast<int>(c.Placement.OriginY);
        const auto whole = DrawnWhole(*layout, *picture, c.Where, offsetX, offsetY);

        ExportRequest request;
        request.Format = c.Format;
        request.Path = folder.File("map.out");
        if (c.Where != Onto::Nothing) {
            request.Picture = picture.get();
            request.GridOnly = c.Where == Onto::GridOnly;
            request.OffsetX = offsetX;
            request.OffsetY = offsetY;
        }
        // room for the picture and a few hundred of its rows: several bands
        request.MemoryBudget = c.Where == Onto::Nothing ? 1 << 20 : 6 << 20;
        test::KeptReports reports;
        const Status written = ExportGrid(*layout, nullptr, request, reports);
        ASSERT_TRUE(written) << written.Error();
        ASSERT_GE(reports.lines.size(), 2u);
        EXPECT_EQ(reports.lines[1].rfind("Composed and saved in bands of ", 0), 0u)
            << reports.lines[1];
        EXPECT_EQ(reports.last, "Working " + std::to_string(whole->Height()) + "/" +
                                    std::to_string(whole->Height()));
        EXPECT_EQ(Differing(*picture, *before), 0); // the picture is only read

        if (c.Format == ImageFormat::Png) {
            const Result<std::unique_ptr<RasterImage>> read = test::ReadPngFile(request.Path);
            ASSERT_TRUE(read) << read.Error();
            EXPECT_EQ(Differing(**read, *whole), 0);
            continue;
        }
        // BMP and JPEG encoders are deterministic: the bands give the whole image's bytes.
        const std::string reference = folder.File("whole.out");
        ASSERT_TRUE(c.Format == ImageFormat::Bmp ? WriteBmpFile(reference, *whole)
                                                 : WriteJpegFile(reference, *whole));
        EXPECT_EQ(ReadBytes(request.Path), ReadBytes(reference));
    }
}

// A budget that cannot hold a row of the composite beside the picture is refused before a file
// is made, naming the least that holds it.
TEST(GridExport, BudgetWithoutRoomBesideThePictureIsRefusedNamingTheLeast) {
    const auto picture = test::MakeMapPicture(620, 1700);
    GridSettings settings;
    settings.HexesPerRow = 24;
    const HexLayout layout = LayoutOf(settings);
    ScratchFolder folder;
    ExportRequest request;
    request.Path = folder.File("map.png");
    request.Picture = picture.get();
    request.MemoryBudget = 4 << 20; // the picture alone takes 4.2 MB
    test::KeptReports reports;
    const Status written = ExportGrid(layout, nullptr, request, reports);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.Error(), "Cannot write \"" + request.Path +
                                   "\": a memory budget of 4 MiB cannot hold the picture "
                                   "(4.0 MiB) and one row of the grid over it: it takes at least "
                                   "16 MiB (--max-memory 16M)");
    EXPECT_FALSE(std::filesystem::exists(request.Path));
}

// The limit counts the image's pixels, whatever the output: one pixel over it is refused with
// the size and the option that lifts it, before a file is opened or a line reported; at the
// limit the file is written.
TEST(GridExport, ImagesAboveThePixelLimitAreRefusedBeforeAnyWork) {
    GridSettings settings;
    settings.HexesPerRow = 3;
    settings.HexesPerColumn = 2;
    const HexLayout layout = LayoutOf(settings);
    MapPlacement map;
    map.Side = 44.5;
    const HexLayout onMap = *HexLayout::CreateOnMap(settings, map);
    const auto area = [](const HexLayout& l) {
        return static_cast<std::uint64_t>(l.ImageWidth() * l.ImageHeight());
    };
    // A picture a pixel larger than the grid each way: the picture is what is written.
    auto picture =
        CreateRasterImage(layout.ImageWidth() + 1, layout.ImageHeight() + 1, PixelFormat::Rgba8888);
    ASSERT_TRUE(picture);
    const std::uint64_t pictureArea = static_cast<std::uint64_t>(picture->Width()) *
                                      static_cast<std::uint64_t>(picture->Height());
    PosterSheet a4;
    a4.WidthPoints = 595, a4.HeightPoints = 842, a4.MarginPoints = 28, a4.OverlapPoints = 17;
    const struct {
        const char* Name;
        const HexLayout& Layout;
        ImageFormat Format;
        bool Poster;
        bool OnPicture;
        std::uint64_t Area;
    } cases[] = {
        {"grid.png", layout, ImageFormat::Png, false, false, area(layout)},
        {"grid.bmp", layout, ImageFormat::Bmp, false, false, area(layout)},
        {"grid.svg", layout, ImageFormat::Svg, false, false, area(layout)},
        {"grid.pdf", layout, ImageFormat::Pdf, false, false, area(layout)},
        {"poster.pdf", layout, ImageFormat::Pdf, true, false, area(layout)},
        {"onto.png", layout, ImageFormat::Png, false, true, pictureArea},
        {"map.png", onMap, ImageFormat::Png, false, false, area(onMap)},
    };
    ScratchFolder folder;
    for (const auto& c : cases) {
        for (const std::uint64_t limit : {c.Area - 1, c.Area}) {
            ExportRequest request;
            request.Format = c.Format;
            request.Path = folder.File(c.Name);
            if (c.Poster) request.Poster = a4, request.PaperName = "a4";
            if (c.OnPicture) request.Picture = picture.get();
            request.MaxPixels = limit;
            test::KeptReports reports;
            const Status written = ExportGrid(c.Layout, nullptr, request, reports);
            const bool fits = limit == c.Area;
            EXPECT_EQ(static_cast<bool>(written), fits) << c.Name << " " << limit;
            EXPECT_EQ(std::filesystem::exists(request.Path), fits) << c.Name;
            if (fits) continue;
            EXPECT_TRUE(reports.lines.empty()) << c.Name;
            EXPECT_TRUE(written.Error().starts_with("Image is too large!\n")) << written.Error();
            EXPECT_NE(written.Error().find("--max-pixels N or --max-pixels none"),
                      std::string::npos)
                << written.Error();
            std::filesystem::remove(request.Path);
        }
    }
}

TEST(GridExport, DefaultPixelLimitLetsTheLargeGridOfSide44ThroughButNotSide600) {
    GridSettings settings;
    settings.HexesPerRow = settings.HexesPerColumn = 1000;
    const HexLayout side44 = LayoutOf(settings);
    EXPECT_EQ(PixelLimitRefusal(side44.ImageWidth(), side44.ImageHeight(), DefaultMaxPixels),
              std::nullopt);
    settings.HexSide = 600;
    const HexLayout side600 = LayoutOf(settings);
    const std::optional<std::string> refused =
        PixelLimitRefusal(side600.ImageWidth(), side600.ImageHeight(), DefaultMaxPixels);
    ASSERT_TRUE(refused);
    EXPECT_EQ(*refused, std::to_string(side600.ImageWidth()) + " x " +
                            std::to_string(side600.ImageHeight()) +
                            " pixels (937 Gpx) is above the limit of 10000000000 pixels; "
                            "--max-pixels N or --max-pixels none lifts it");
    EXPECT_EQ(PixelLimitRefusal(side600.ImageWidth(), side600.ImageHeight(), 0), std::nullopt);
}

} // namespace
} // namespace cellweave
