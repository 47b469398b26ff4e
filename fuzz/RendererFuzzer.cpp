// SPDX-License-Identifier: MIT
// The renderer and both encoders on the grids of arbitrary settings files, kept small: the counts,
// the side and the font size are folded into small ranges (every other value as read), so that
// one input takes milliseconds. Any crash or sanitizer report is a finding.

#include "canvas/FontHandle.h"
#include "common/ByteSink.h"
#include "output/BmpWriter.h"
#include "output/PngWriter.h"
#include "render/HexGrid.h"
#include "render/HexLayout.h"
#include "settings/SettingsFile.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>

namespace cellweave {
namespace {

// Small grids: a few hexes of a few dozen pixels reach every branch of the drawing.
constexpr std::int64_t PixelBudget = 100'000;
constexpr std::int32_t MostHexes = 6;
constexpr std::int32_t LargestSide = 48;

// Number fonts above this size are drawn in the canvas's default font: a large face costs
// milliseconds to lay out, which would starve the search of everything else.
constexpr std::int32_t LargestFuzzedFontSize = 40;

// Values folded into 1 .. most, keeping 0 and negative ones, which the layout refuses.
std::int32_t Fold(std::int32_t value, std::int32_t most) {
    return value <= 0 ? value : 1 + (value - 1) % most;
}

std::shared_ptr<const FontHandle> NumberFontFor(const NumberFontSpec& font) {
    using Key = std::tuple<std::string, std::int32_t, std::int32_t>;
    static std::map<Key, std::shared_ptr<const FontHandle>> made;
    if (font.Size < 1 || font.Size > LargestFuzzedFontSize) return nullptr;
    const Key key{font.Face, font.Size, font.Style};
    if (auto found = made.find(key); found != made.end()) return found->second;
    auto created = FontHandle::Create(font.Face, font.Size, font.Style);
    std::shared_ptr<const FontHandle> handle;
    if (created) handle = std::move(*created);
    if (made.size() < 64) made.emplace(key, handle);
    return handle;
}

bool FitsTheBudget(const GridSettings& settings) {
    const Result<HexLayout> layout = HexLayout::Create(settings);
    if (!layout) return true; // refused at once by the renderer
    const HexGeometry& g = layout->Geometry();
    return g.WorkWidth() > 0 && g.WorkHeight() > 0 && g.WorkWidth() <= PixelBudget &&
           g.WorkWidth() * g.WorkHeight() <= PixelBudget;
}

void RenderAndEncode(const GridSettings& settings) {
    if (!FitsTheBudget(settings)) return;
    NullRenderReporter reporter;
    HexGridRenderer renderer(reporter);
    if (renderer.CreateHexGrid(settings, NumberFontFor(settings.NumberFont),
                               settings.HexesPerColumn, settings.HexesPerRow) != 1) {
        return;
    }
    MemorySink png;
    MemorySink bmp;
    if (!EncodePng(*renderer.GridImage(), png) || !EncodeBmp(*renderer.GridImage(), bmp)) {
        __builtin_trap(); // memory sinks cannot fail: the encoder did
    }
}

} // namespace
} // namespace cellweave

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace cellweave;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    GridSettings settings = DeriveGridSettings(ParseSettingsFile(bytes));
    settings.HexesPerRow = Fold(settings.HexesPerRow, MostHexes);
    settings.HexesPerColumn = Fold(settings.HexesPerColumn, MostHexes);
    settings.HexSide = Fold(settings.HexSide, LargestSide);
    RenderAndEncode(settings);
    return 0;
}
