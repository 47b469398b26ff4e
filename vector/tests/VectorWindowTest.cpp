// SPDX-License-Identifier: MIT
// Drawing only the hexes that can reach a window shows, inside the window, every pixel the whole
// grid's drawing shows there.
#include "render/HexLayout.h"
#include "vector/LabelFont_p.h"
#include "vector/VectorGrid_p.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <memory>
#include <string>

namespace cellweave {
namespace {

// The window's pixels, drawn from the whole grid or from the hexes that reach the window alone.
std::string DrawWindow(const GridSettings& settings, const LabelFont& font,
                       const GridWindow& window, bool restricted) {
    const int width = static_cast<int>(window.Right - window.Left);
    const int height = static_cast<int>(window.Bottom - window.Top);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_translate(cr, -window.Left, -window.Top);
    cairo_rectangle(cr, window.Left, window.Top, width, height);
    cairo_clip(cr);
    DrawVectorGrid(cr, *HexLayout::Create(settings), font, restricted ? &window : nullptr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const auto* data = reinterpret_cast<const char*>(cairo_image_surface_get_data(surface));
    std::string pixels(data, static_cast<std::size_t>(cairo_image_surface_get_stride(surface)) *
                                 static_cast<std::size_t>(height));
    cairo_surface_destroy(surface);
    return pixels;
}

TEST(VectorWindow, ShowsWhatTheWholeGridShowsThere) {
    struct Case {
        const char* name;
        GridSettings settings;
    };
    GridSettings plain = DefaultSettings;
    plain.HexesPerRow = plain.HexesPerColumn = 12;
    GridSettings thick = plain; // sides wider than their hexes
    thick.LineThickness = 150, thick.Orientation = Orientation::Horizontal,
    thick.IndentFirst = true;
    GridSettings sideless = plain;
    sideless.Sideless = true, sideless.StubSize = 20, sideless.CenterMarkers = true;
    sideless.LineThickness = 4;
    // Gap boxes reach as far past their hex as the lines are thick; the lines cover everything
    // else, so only the boxes show whether a far hex was left out.
    GridSettings sidelessThick = sideless;
    sidelessThick.LineThickness = 400;
    // Labels several hexes wide, on a number background, at the bottom of their hexes; every
    // tenth hex has one, so a label's ink is its own, not covered by its neighbours'.
    GridSettings labels = plain;
    labels.HexesPerRow = labels.HexesPerColumn = 30;
    labels.NumberFont.Size = 300, labels.NumbersAtBottom = true, labels.NumberingGap = 9;
    labels.ColorAt(ColorIndex::NumberBack) = MakeColor(250, 240, 200);
    const Case cases[] = {{"default", plain},
                          {"thick, horizontal, indented", thick},
                          {"sideless with markers", sideless},
                          {"sideless, lines far thicker than hexes", sidelessThick},
                          {"labels wider than hexes", labels}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GridSettings& s = c.settings;
        auto raster =
            FontHandle::Create(s.NumberFont.Face, s.NumberFont.Size, s.NumberFont.Style, 96);
        ASSERT_TRUE(raster);
        auto font = LabelFont::Create(*raster, s.NumberFont.Style);
        ASSERT_TRUE(font);
        const HexLayout layout = *HexLayout::Create(s);
        const HexReach reach = ComputeHexReach(layout, **font);
        const HexGeometry& g = layout.Geometry();
        const double w = static_cast<double>(g.GridWidth), h = static_cast<double>(g.GridHeight);
        const GridWindow windows[] = {
            {0, 0, 150, 120, reach},                                 // the grid's corner
            {w / 2 - 70, h / 2 - 50, w / 2 + 90, h / 2 + 60, reach}, // its middle
            {w - 200, h - 3, w, h, reach},   // a strip along its bottom edge
            {w / 3, 0, w / 3 + 2, h, reach}, // a column two pixels wide
            // the left end of the label of hex (10, 10), columns away from that hex
            {390, 600, 420, 700, reach},
        };
        bool drawn = false; // a case that draws nothing in any window compares nothing
        for (const GridWindow& window : windows) {
            SCOPED_TRACE(std::to_string(window.Left) + ", " + std::to_string(window.Top));
            const std::string whole = DrawWindow(s, **font, window, false);
            drawn = drawn || whole.find_first_not_of('\0') != std::string::npos;
            EXPECT_TRUE(whole == DrawWindow(s, **font, window, true));
        }
        EXPECT_TRUE(drawn);
    }
}

} // namespace
} // namespace cellweave
