// SPDX-License-Identifier: MIT
#pragma once

#include "canvas/FontHandle.h"
#include "canvas/IntRect.h"
#include "canvas/RasterImage.h"
#include "common/Color.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

namespace cellweave {

enum class DrawMode { Blend, Replace };

// DrawLine clamps both ends of a slanted line to within this of the origin before it clips. The
// clamp moves where a very long line crosses the image, so a caller that brings its coordinates
// into int range first must use the same bound.
inline constexpr std::int64_t LineClamp = 65000;

// The drawing state bound to one image between BeginDrawing and EndDrawing. Only one canvas is
// open at a time on a thread. Every operation clips to the image here, in one place; PlotPixel
// and ReadPixel ignore (and read 0 at) positions outside it.
//
// Writes can be restricted to a band of rows (RestrictRows). The band changes only which pixels
// are stored, never which pixels a primitive computes, so an image drawn band by band is
// identical to one drawn whole.
class Canvas {
  public:
    Canvas() = default;
    ~Canvas() { EndDrawing(); }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // Fails when there is no image or another canvas is open on this thread. An opaque image
    // starts in Replace, one with alpha in Blend.
    bool BeginDrawing(RasterImage* image);
    void EndDrawing();

    // Stores only rows top .. bottom - 1 from now on (cut to the image).
    void RestrictRows(int top, int bottom);

    int CanvasWidth() const { return width_; }
    int CanvasHeight() const { return height_; }
    void SetDrawMode(DrawMode mode) { mode_ = mode; }
    DrawMode CurrentDrawMode() const { return mode_; }
    void SelectFont(std::shared_ptr<const FontHandle> font);
    const FontHandle* Font() const { return font_.get(); }

    void FillBox(int x, int y, int width, int height, Color color);
    void DrawLine(int x, int y, int width, int height, Color color);
    // The line from (x1, y1) to (x2, y2), both ends included, clipped to the image without the
    // clamp of DrawLine: for images wider or taller than LineClamp, where the clamp would bend
    // lines that cross the image.
    void DrawSegment(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2,
                     Color color);
    void PlotPixel(int x, int y, Color color);
    Color ReadPixel(int x, int y) const;
    void FloodFill(int x, int y, Color color);
    // Composes the source's pixels over the image with the source's top-left pixel at (x, y), by
    // the Blend rule in either mode; an opaque source's pixels count as opaque. The source is
    // another image than the one drawn on.
    void BlendImage(const RasterImage& source, int x, int y);
    // The text cell replaces what lies under it in either mode: its back colour is part of it.
    void DrawTextAt(int x, int y, std::string_view text, Color front, Color back);
    // Only the pixels of that text cell inside part: the same pixels DrawTextAt would give them.
    void DrawTextPart(int x, int y, std::string_view text, Color front, Color back,
                      const IntRect& part);
    int MeasureTextWidth(std::string_view text) const;
    int MeasureTextHeight(std::string_view text) const;

  private:
    // The pixels this canvas may store: the image, cut to the band of rows.
    IntRect Writable() const { return {0, bandTop_, width_, bandBottom_ - bandTop_}; }
    void FillRect(const IntRect& rect, Color color);
    void WriteRun(int y, int x0, int x1, Color color); // x0 <= x1, inside the writable rows
    void WritePixel(int x, int y, Color color);
    bool InBand(int y) const { return y >= bandTop_ && y < bandBottom_; }
    void DrawSlantedLine(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2,
                         Color color);
    void ClipAndDrawSegment(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2,
                            Color color);
    void DrawClippedSegment(int x1, int y1, int x2, int y2, Color color);
    void FillFrom(int x, int y, Color color); // (x, y) inside the image

    RasterImage* image_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    int bandTop_ = 0;
    int bandBottom_ = 0;
    bool hasAlpha_ = true;
    DrawMode mode_ = DrawMode::Blend;
    std::shared_ptr<const FontHandle> font_;
    // The text-cell colour for every coverage value, kept while the colours stay the same:
    // the renderer draws thousands of labels in one pair of colours.
    std::array<Color, 256> cellColors_{};
    Color cellFront_ = 0;
    Color cellBack_ = 0;
    bool cellColorsValid_ = false;
};

} // namespace cellweave
