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

// Where an image lies in a larger canvas that is never held whole: its pixel (0, 0) is canvas
// pixel (X, Y) of a CanvasWidth x CanvasHeight canvas.
struct CanvasWindow {
    int X = 0;
    int Y = 0;
    int CanvasWidth = 0;
    int CanvasHeight = 0;
};

// The drawing state bound to one image between BeginDrawing and EndDrawing. Only one canvas is
// open at a time on a thread. Every operation clips to the canvas here, in one place; PlotPixel
// and ReadPixel ignore (and read 0 at) positions whose pixel is not stored.
//
// The image may hold only a window of the canvas, and writes can be restricted to a band of rows
// (RestrictRows). Both change only which pixels are stored, never which pixels a primitive
// computes, so a canvas drawn window by window or band by band is identical to one drawn whole.
// ReadPixel reads only stored pixels, so canvases on different bands of one image may draw at
// once on several threads.
class Canvas {
  public:
    Canvas() = default;
    ~Canvas() { EndDrawing(); }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // Fails when there is no image or another canvas is open on this thread. An opaque image
    // starts in Replace, one with alpha in Blend.
    bool BeginDrawing(RasterImage* image);
    // The image holds the window of a larger canvas; fails as above, or when the canvas has no
    // pixels. The window may reach past the canvas: only the part inside is drawn.
    bool BeginDrawing(RasterImage* image, const CanvasWindow& window);
    void EndDrawing();

    // Stores only canvas rows top .. bottom - 1 from now on (cut to the canvas).
    void RestrictRows(int top, int bottom);

    int CanvasWidth() const { return width_; }
    int CanvasHeight() const { return height_; }
    void SetDrawMode(DrawMode mode) { mode_ = mode; }
    DrawMode CurrentDrawMode() const { return mode_; }
    void SelectFont(std::shared_ptr<const FontHandle> font);
    const FontHandle* Font() const { return font_.get(); }

    void FillBox(int x, int y, int width, int height, Color color);
    void DrawLine(int x, int y, int width, int height, Color color);
    // The line from (x1, y1) to (x2, y2), both ends included, clipped to the canvas without the
    // clamp of DrawLine: for canvases wider or taller than LineClamp, where the clamp would bend
    // lines that cross the canvas.
    void DrawSegment(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2,
                     Color color);
    void PlotPixel(int x, int y, Color color);
    Color ReadPixel(int x, int y) const;
    // Fills within the window: pixels the image does not hold bound the area.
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
    // The canvas pixels this canvas may store: the window, cut to the canvas and the band.
    IntRect Writable() const { return writable_; }
    void UpdateWritable();
    Color& PixelAt(int x, int y) { return image_->Row(y - window_.Y)[x - window_.X]; }
    void FillRect(const IntRect& rect, Color color);
    void WriteRun(int y, int x0, int x1, Color color); // x0 <= x1, inside the writable rows
    void WritePixel(int x, int y, Color color);
    void DrawSlantedLine(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2,
                         Color color);
    void ClipAndDrawSegment(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2,
                            Color color);
    void DrawClippedSegment(int x1, int y1, int x2, int y2, Color color);
    void FillFrom(const IntRect& area, int x, int y, Color color); // (x, y) inside area

    RasterImage* image_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    int bandTop_ = 0;
    int bandBottom_ = 0;
    CanvasWindow window_;
    IntRect writable_;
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
