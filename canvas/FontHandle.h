// SPDX-License-Identifier: MIT
#pragma once

#include "canvas/IntRect.h"
#include "common/Result.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace cellweave {

// Grey-scale coverage of one text cell: Width x Height bytes, row-major, 0 = no ink, 255 = full
// ink.
struct CoverageMask {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Coverage;
};

// A font made from a face name, a size in points and the style bits of the number font
// (FontStyleBits), through fontconfig and FreeType. Texts are UTF-8. Rendered glyphs are cached per
// font, so thousands of labels cost one rasterisation per distinct character. Safe to use from
// several threads at once.
class FontHandle {
  public:
    // Fails, with a reason, when no installed family matches the face: a generic fallback is not
    // a match, a configured metric alias (Arial Narrow -> Liberation Sans Narrow) is.
    // The em height in pixels is sizePoints x dpi / 72, rounded half away from zero.
    static Result<std::shared_ptr<const FontHandle>>
    Create(const std::string& face, std::int32_t sizePoints, std::int32_t style, int dpi = 96);

    // The family fontconfig draws the face with: the face itself or its alias when installed,
    // else the substitute it falls back on; empty when fontconfig has no fonts at all.
    static std::string NearestFamily(const std::string& face, std::int32_t style = 0);

    // The font a canvas uses before SelectFont: a fixed, always-installed sans-serif face.
    static std::shared_ptr<const FontHandle> Default();

    virtual ~FontHandle() = default;

    // Advance width of the text, plus the overhang of slanted glyphs for an italic font;
    // 0 for an empty text.
    virtual int MeasureTextWidth(std::string_view text) const = 0;
    // Ascent plus descent, the same for every non-empty text; 0 for an empty text.
    virtual int MeasureTextHeight(std::string_view text) const = 0;
    // The text cell, MeasureTextWidth x MeasureTextHeight, with the glyphs on a line whose
    // baseline is Ascent() below the top, underline and strike-out drawn in.
    virtual CoverageMask RenderText(std::string_view text) const = 0;
    // Only the part of that cell inside window (cell pixels; cut to the cell): the mask is the
    // cut's size, its first byte the cut's top left pixel. Nothing outside is composed, so a
    // cell far larger than the image it lands on costs what the image can show of it.
    virtual CoverageMask RenderText(std::string_view text, const IntRect& window) const = 0;

    virtual int EmHeight() const = 0;
    virtual int Ascent() const = 0;
    virtual int Descent() const = 0;
    // The installed family that serves the face (e.g. "Liberation Sans Narrow" for "Arial Narrow").
    virtual const std::string& FamilyName() const = 0;
};

} // namespace cellweave
