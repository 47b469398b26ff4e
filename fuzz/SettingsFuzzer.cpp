// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes through everything a settings file reaches: parsing, the Save and Load
// round trip, a rendering (within a pixel budget) and both encoders into memory. Any crash,
// sanitizer report or broken round trip is a finding.

#include "canvas/FontHandle.h"
#include "common/ByteSink.h"
#include "output/BmpWriter.h"
#include "output/PngWriter.h"
#include "render/HexGrid.h"
#include "render/HexLayout.h"
#include "settings/SettingsCheck.h"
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

// Large enough for the default grid (about 0.8 million pixels), small enough for thousands of
// runs a minute.
constexpr std::int64_t PixelBudget = 1'000'000;

// Number fonts above this size are drawn in the canvas's default font: a single huge face costs
// seconds to lay out, which would starve the search of everything else.
constexpr std::int32_t LargestFuzzedFontSize = 200;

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
    const SettingsFile file = ParseSettingsFile(bytes);
    // cellweave-render reads what Load reads the same way, or refuses it whole.
    if (const Result<LenientSettings> read = ReadSettingsLeniently(bytes);
        read && !(read->File == file))
        __builtin_trap();
    // What Save writes, Load must read back to the same file.
    const std::string saved = FormatSettingsFile(file);
    if (FormatSettingsFile(ParseSettingsFile(saved)) != saved) __builtin_trap();
    RenderAndEncode(DeriveGridSettings(file));
    return 0;
}
