// SPDX-License-Identifier: MIT
#include "export/MapComposite.h"

#include "export/GridExport.h"
#include "export/tests/KeptReports.h"
#include "export/tests/MapPictures.h"
#include "output/tests/PngReadBack.h"
#include "testing/Sanitizers.h"
#include "testing/ScratchFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <string>
#include <vector>

namespace cellweave {
namespace {

using test::DifferingPixels;

TEST(MapComposite, EveryWindowEqualsTheSamePartOfTheSavedFile) {
    const struct {
        const char* name;
        Orientation orientation;
        MapPlacement placement;
        bool onPicture;
    } cases[] = {
        {"whole pixels over a picture", Orientation::Vertical, {20, 7, -5, 0, 1}, true},
        {"points up, whole pixels", Orientation::Horizontal, {17, -3, 11, 0, 1}, true},
        {"real-valued over a picture", Orientation::Vertical, {20.5, 3.25, 4.5, 1.2, 1.03}, true},
        {"real-valued, points up", Orientation::Horizontal, {18.75, -2.5, 1, -3, 0.95}, true},
        {"grid alone", Orientation::Vertical, {21, 0, 0, 0, 1}, false},
        {"real-valued grid alone", Orientation::Vertical, {21.4, 2.5, 3.5, 2, 1}, false},
    };
    // The last two cross the tiles the vector painter draws in.
    const IntRect windows[] = {{0, 0, 50, 40}, {33, 17, 61, 45},   {100, 90, 200, 200},
                               {1, 150, 9, 3}, {480, 100, 80, 60}, {500, 0, 300, 300}};
    test::ScratchFolder folder;
    // kept across windows and grids, as a view keeps it: reused buffers must hold nothing stale
    MapScratch scratch;
    for (const auto& c : cases) {
        GridSettings settings;
        settings.Orientation = c.orientation;
        settings.HexesPerRow = 24;
        settings.HexesPerColumn = 5;
        settings.CenterMarkers = true;
        Result<HexLayout> layout = MapLayout(settings, c.placement);
        ASSERT_TRUE(layout) << c.name << ": " << layout.Error();
        EXPECT_EQ(layout->Map().has_value(), !c.placement.IsWholePixels()) << c.name;

        auto picture = test::MakeMapPicture(620, 170);
        auto exported = CopyImageRegion(*picture, 0, 0, picture->Width(), picture->Height());
        ExportRequest request;
        request.Path = folder.Path() + "/saved.png";
        if (c.onPicture) {
            request.Picture = exported.get();
            request.OffsetX = static_cast<std::int64_t>(c.placement.OriginX);
            request.OffsetY = static_cast<std::int64_t>(c.placement.OriginY);
        }
        test::KeptReports reports;
        const Status written = ExportGrid(*layout, nullptr, request, reports);
        ASSERT_TRUE(written) << c.name << ": " << written.Error();
        Result<std::unique_ptr<RasterImage>> saved = test::ReadPngFile(request.Path);
        ASSERT_TRUE(saved) << c.name;

        Result<MapComposite> composite =
            MapComposite::Create(*layout, nullptr, c.onPicture ? picture.get() : nullptr,
                                 request.OffsetX, request.OffsetY);
        ASSERT_TRUE(composite) << c.name;
        ASSERT_EQ(composite->Width(), (*saved)->Width()) << c.name;
        ASSERT_EQ(composite->Height(), (*saved)->Height()) << c.name;
        for (const IntRect& asked : windows) {
            const IntRect window =
                asked.Intersected({0, 0, composite->Width(), composite->Height()});
            if (window.IsEmpty()) continue;
            Result<std::unique_ptr<RasterImage>> shown = composite->Compose(asked);
            ASSERT_TRUE(shown) << c.name << ": " << shown.Error();
            ASSERT_EQ((*shown)->Width(), window.Width) << c.name;
            ASSERT_EQ((*shown)->Height(), window.Height) << c.name;
            EXPECT_EQ(DifferingPixels(**saved, **shown, static_cast<int>(window.X),
                                      static_cast<int>(window.Y)),
                      0)
                << c.name << ", window at " << window.X << "," << window.Y << " " << window.Width
                << " x " << window.Height;
            for (int again = 0; again < 2; ++again) {
                Result<const RasterImage*> reused = composite->Compose(asked, scratch);
                ASSERT_TRUE(reused) << c.name;
                EXPECT_EQ(DifferingPixels(**saved, **reused, static_cast<int>(window.X),
                                          static_cast<int>(window.Y)),
                          0)
                    << c.name << ", reused buffers, window at " << window.X << "," << window.Y;
            }
        }
    }
}

// Where no drawing thread can be started (an address-space limit leaves no room for a thread's
// stack), the calling thread draws every tile and every row itself, into the same pixels.
TEST(MapComposite, DrawsTheSamePixelsWhenNoThreadCanStart) {
    if (test::UnderAddressSanitizer)
        GTEST_SKIP() << "AddressSanitizer reserves more address space than any RLIMIT_AS leaves";
    const MapPlacement placements[] = {{20, 7, -5, 0, 1}, {20.5, 3.25, 4.5, 1.2, 1.03}};
    // Sixteen threads are asked for, more than the stacks glibc keeps of threads that ended: it
    // must map new ones. The window spans 15 tiles and 1050 rows, work for as many.
    const IntRect window{30, 10, 2040, 1050};
    const auto picture = test::MakeMapPicture(2100, 1100);
    for (const MapPlacement& placement : placements) {
        GridSettings settings;
        settings.HexesPerRow = 70;
        settings.HexesPerColumn = 35;
        Result<HexLayout> layout = MapLayout(settings, placement);
        ASSERT_TRUE(layout) << layout.Error();
        Result<MapComposite> composite = MapComposite::Create(
            *layout, nullptr, picture.get(), static_cast<std::int64_t>(placement.OriginX),
            static_cast<std::int64_t>(placement.OriginY));
        ASSERT_TRUE(composite);
        MapScratch scratch;
        Result<const RasterImage*> drawn = composite->Compose(window, scratch);
        ASSERT_TRUE(drawn) << drawn.Error();
        const auto expected = CopyImageRegion(**drawn, 0, 0, window.Width, window.Height);
        const test::ChildOutcome outcome = test::RunInChild(
            [] {
                setenv("CELLWEAVE_THREADS", "16", 1);
                // less than one thread's stack of 8 MiB
                return test::AddressSpaceHeadroom(2u << 20)();
            },
            [&] {
                Result<const RasterImage*> again = composite->Compose(window, scratch);
                if (!again) return Status::Failure(again.Error());
                const int differing = test::DifferingPixels(*expected, **again);
                if (differing != 0)
                    return Status::Failure(std::to_string(differing) + " pixels differ");
                return Status::Ok();
            });
        EXPECT_TRUE(outcome.finished) << outcome.error;
        EXPECT_TRUE(outcome.ok) << outcome.error;
    }
}

TEST(MapComposite, AWindowOutsideTheMapIsRefused) {
    Result<HexLayout> layout = MapLayout(GridSettings{}, {20, 0, 0, 0, 1});
    ASSERT_TRUE(layout);
    Result<MapComposite> composite = MapComposite::Create(*layout, nullptr, nullptr);
    ASSERT_TRUE(composite);
    EXPECT_FALSE(composite->Compose({composite->Width(), 0, 10, 10}));
    EXPECT_FALSE(composite->Compose({-20, -20, 10, 10}));
}

} // namespace
} // namespace cellweave
