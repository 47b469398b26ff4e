// SPDX-License-Identifier: MIT
#include "render/HexGrid.h"

#include "canvas/Canvas.h"
#include "common/Numbers.h"
#include "render/AALine_p.h"
#include "render/HexGeometry.h"
#include "render/LabelCover_p.h"
#include "render/Numbering.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

namespace cellweave {
namespace {

// Draws the hexes of one rendering. Coordinates are worked out in 64 bits and brought into the
// canvas's int range only in a way that cannot change which pixels are drawn.
class GridPainter {
  public:
    GridPainter(Canvas& canvas, const GridSettings& settings, const HexGeometry& geometry,
                const NumberingState& numbering, std::int32_t rows, std::int32_t cols)
        : canvas_(canvas), settings_(settings), g_(geometry), numbering_(numbering), rows_(rows),
          cols_(cols), a_(settings.HexSide), t_(settings.LineThickness),
          vertical_(settings.Orientation == Orientation::Vertical), width_(canvas.CanvasWidth()),
          height_(canvas.CanvasHeight()), label_{settings.Orientation, a_, geometry.ShortLeg,
                                                 geometry.LongLeg, t_} {
        plus_ = (t_ - 1) / 2;
        minus_ = t_ / 2;
        // Passes further out than this land wholly outside the work image and draw nothing;
        // stopping there keeps an absurd typed thickness from running for hours.
        passReach_ = width_ + height_ + 4 * (a_ + geometry.LongLeg) + 8;
    }

    void DrawAll(RenderReporter& reporter) {
        const std::int64_t firstKept = FirstKeptHex();
        if (settings_.Numbering) FindVisibleLabels();
        std::int64_t index = 0;
        if (vertical_) {
            for (std::int32_t i = -1; i <= cols_; ++i) {
                reporter.SetProgress(static_cast<int>(std::int64_t{i} * 100 / cols_));
                for (std::int32_t j = -1; j <= rows_; ++j, ++index) {
                    if (index >= firstKept) DrawHex(i, j, index, index == firstKept);
                }
            }
        } else {
            for (std::int32_t j = -1; j <= rows_; ++j) {
                reporter.SetProgress(static_cast<int>(std::int64_t{j} * 100 / rows_));
                for (std::int32_t i = -1; i <= cols_; ++i, ++index) {
                    if (index >= firstKept) DrawHex(i, j, index, index == firstKept);
                }
            }
        }
    }

  private:
    // A gap box that covers the whole image replaces every pixel drawn before it. A thickness
    // far beyond the image gives every hex such a box, and drawing what it erases again would
    // cost a full-image fill per hex; so drawing starts at the last hex (in drawing order) that
    // has one. Returns its place in that order, or -1 when no box covers the image.
    std::int64_t FirstKeptHex() const {
        if (!settings_.Sideless) return -1;
        std::int64_t index = 0, last = -1;
        const std::int32_t outer = vertical_ ? cols_ : rows_, inner = vertical_ ? rows_ : cols_;
        for (std::int32_t k = -1; k <= outer; ++k) {
            for (std::int32_t l = -1; l <= inner; ++l, ++index) {
                const HexOrigin origin = vertical_ ? ComputeHexOrigin(settings_, g_, k, l)
                                                   : ComputeHexOrigin(settings_, g_, l, k);
                for (const PixelBox& box : SideGapBoxes(settings_, g_, origin)) {
                    const IntRect rect =
                        IntRect::FromSignedSize(box.X, box.Y, box.Width, box.Height);
                    if (rect.Intersected(bounds_) == bounds_) last = index;
                }
            }
        }
        return last;
    }

    // Labels far larger than their hexes cover each other many times over, and composing each
    // whole would cost a full-image fill per label; then only what stays visible of each is drawn.
    // The cells are listed by the hexes' place in the drawing order.
    void FindVisibleLabels() {
        const FontHandle* font = canvas_.Font();
        if (font == nullptr) return;
        // Labels of a readable size stop here: even were all as large as the first or the last
        // labelled hex's, together they would cover less than the image.
        double largest = 0;
        const std::int32_t step = std::max<std::int32_t>(numbering_.LabelStep, 1);
        for (const auto& [i, j] : {std::pair{0, 0}, std::pair{cols_ - 1 - (cols_ - 1) % step,
                                                              rows_ - 1 - (rows_ - 1) % step}}) {
            const HexOrigin origin = ComputeHexOrigin(settings_, g_, i, j);
            const IntRect cell =
                PlaceHexLabel(*font, settings_, numbering_, label_, i, j, origin.X, origin.Y).Cell;
            largest = std::max(largest, static_cast<double>(cell.Width) * cell.Height);
        }
        if (largest * rows_ * cols_ <= static_cast<double>(width_) * static_cast<double>(height_))
            return;
        std::vector<IntRect> cells;
        const std::int32_t outer = vertical_ ? cols_ : rows_, inner = vertical_ ? rows_ : cols_;
        cells.reserve(static_cast<std::size_t>(outer + 2) * static_cast<std::size_t>(inner + 2));
        for (std::int32_t k = -1; k <= outer; ++k) {
            for (std::int32_t l = -1; l <= inner; ++l) {
                const std::int32_t i = vertical_ ? k : l, j = vertical_ ? l : k;
                const HexOrigin origin = ComputeHexOrigin(settings_, g_, i, j);
                cells.push_back(
                    PlaceHexLabel(*font, settings_, numbering_, label_, i, j, origin.X, origin.Y)
                        .Cell);
            }
        }
        if (CellsOverdrawImage(cells, bounds_)) visibleLabels_.emplace(cells, bounds_);
    }

    // The hex whose gap box erases everything before it skips the outline that box erases.
    void DrawHex(std::int32_t i, std::int32_t j, std::int64_t index, bool erasedByOwnGap) {
        const HexOrigin origin = ComputeHexOrigin(settings_, g_, i, j);
        const std::int64_t X = origin.X, Y = origin.Y;
        if (!erasedByOwnGap) {
            DrawOutline(X, Y);
            if (settings_.AntiAlias) DrawSmoothing(X, Y);
        }
        if (settings_.Sideless) DrawGaps(origin);
        if (settings_.Numbering) {
            canvas_.SetDrawMode(DrawMode::Replace);
            DrawHexLabel(canvas_, settings_, numbering_, label_, i, j, X, Y,
                         visibleLabels_ ? &visibleLabels_->PartsOf(static_cast<std::size_t>(index))
                                        : nullptr);
            canvas_.SetDrawMode(DrawMode::Blend);
        }
        if (settings_.CenterMarkers) DrawMarker(origin);
    }

    void DrawOutline(std::int64_t X, std::int64_t Y) {
        const std::int64_t a = a_, s = g_.ShortLeg, c = g_.LongLeg;
        const Color color = settings_.LineColor();
        for (std::int64_t pass = 0; pass < t_; ++pass) {
            const std::int64_t t = PassOffset(pass);
            if (std::abs(t) > passReach_) break;
            if (vertical_) {
                Line(X, Y + t, X + a - 1, Y + t, color);                         // top
                Line(X + a + t, Y, X + a + s - 1 + t, Y + c - 1, color);         // upper right
                Line(X + a + s + t, Y + c, X + a + 1 + t, Y + 2 * c - 1, color); // lower right
            } else {
                Line(X, Y + s + t, X + c - 1, Y + 1 + t, color);                 // upper left
                Line(X + c, Y + t, X + 2 * c - 1, Y + s - 1 + t, color);         // upper right
                Line(X + 2 * c + t, Y + s, X + 2 * c + t, Y + s + a - 1, color); // right
            }
        }
    }

    void DrawSmoothing(std::int64_t X, std::int64_t Y) {
        const std::int64_t a = a_, s = g_.ShortLeg, c = g_.LongLeg;
        const Color color = settings_.LineColor();
        auto pair = [&](std::int64_t u) {
            if (vertical_) {
                AALine(X + a + u, Y, X + a + s + u, Y + c, color);
                AALine(X + a + s + u, Y + c, X + a + u, Y + 2 * c, color);
            } else {
                AALine(X, Y + s + u, X + c, Y + u, color);
                AALine(X + c, Y + u, X + 2 * c, Y + s + u, color);
            }
        };
        if (t_ == 1) {
            pair(0);
        } else if (vertical_) {
            pair(plus_);
            pair(-minus_);
        } else {
            pair(-minus_);
            pair(plus_);
        }
    }

    void DrawGaps(HexOrigin origin) {
        canvas_.SetDrawMode(DrawMode::Replace);
        for (const PixelBox& box : SideGapBoxes(settings_, g_, origin))
            Box(box.X, box.Y, box.Width, box.Height, settings_.BackgroundColor());
        canvas_.SetDrawMode(DrawMode::Blend);
    }

    void DrawMarker(HexOrigin origin) {
        for (const PixelBox& box : MarkerBoxes(settings_, g_, origin))
            Box(box.X, box.Y, box.Width, box.Height, settings_.MarkerColor());
    }

    // DrawLine from (x1, y1) to (x2, y2), both included. A straight line is the box of its ends;
    // a slanted one is clamped to the canvas's own line limit, which brings it into int range
    // without moving a pixel. An image wider or taller than that limit would lose the lines
    // beyond it to the clamp, so there the segment is cut to the image instead, and a line that
    // touches the image is drawn as it is.
    void Line(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2, Color color) {
        if (x1 == x2 || y1 == y2) {
            Fill(IntRect::Spanning(x1, y1, x2, y2), color);
            return;
        }
        if (beyondClamp_) {
            canvas_.DrawSegment(x1, y1, x2, y2, color);
            return;
        }
        x1 = std::clamp<std::int64_t>(x1, -LineClamp, LineClamp);
        x2 = std::clamp<std::int64_t>(x2, -LineClamp, LineClamp);
        y1 = std::clamp<std::int64_t>(y1, -LineClamp, LineClamp);
        y2 = std::clamp<std::int64_t>(y2, -LineClamp, LineClamp);
        auto extent = [](std::int64_t from, std::int64_t to) {
            return static_cast<int>(to >= from ? to - from + 1 : to - from - 1);
        };
        canvas_.DrawLine(static_cast<int>(x1), static_cast<int>(y1), extent(x1, x2), extent(y1, y2),
                         color);
    }

    // FillBox with a size that may be negative (turned round) or zero (nothing).
    void Box(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height, Color color) {
        Fill(IntRect::FromSignedSize(x, y, width, height), color);
    }

    // Cut to the image here, where the box is still 64-bit, so what reaches the canvas fits an int.
    void Fill(const IntRect& rect, Color color) {
        const IntRect box = rect.Intersected(bounds_);
        if (box.IsEmpty()) return;
        canvas_.FillBox(static_cast<int>(box.X), static_cast<int>(box.Y),
                        static_cast<int>(box.Width), static_cast<int>(box.Height), color);
    }

    void AALine(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2, Color color) {
        if (!bounds_.Contains(x1, y1) || !bounds_.Contains(x2, y2)) return;
        DrawAALine(canvas_, static_cast<int>(x1), static_cast<int>(y1), static_cast<int>(x2),
                   static_cast<int>(y2), color);
    }

    Canvas& canvas_;
    const GridSettings& settings_;
    const HexGeometry& g_;
    const NumberingState& numbering_;
    const std::int32_t rows_, cols_;
    const std::int64_t a_, t_;
    const bool vertical_;
    const std::int64_t width_, height_;
    const IntRect bounds_{0, 0, width_, height_};
    const bool beyondClamp_ = width_ - 1 > LineClamp || height_ - 1 > LineClamp;
    const LabelGeometry label_;
    std::int64_t plus_ = 0, minus_ = 0, passReach_ = 0;
    std::optional<VisibleCellParts> visibleLabels_;
};

} // namespace

int HexGridRenderer::CreateHexGrid(const GridSettings& settings,
                                   std::shared_ptr<const FontHandle> numberFont,
                                   std::int32_t hexesPerColumn, std::int32_t hexesPerRow) {
    const std::int32_t rows = hexesPerColumn, cols = hexesPerRow;
    // Values a typed spin box can hold but no grid can be drawn with.
    const struct {
        std::int32_t value;
        const char* label;
    } lowerBounds[] = {
        {settings.HexSide, "Size in pixels of 1 hex side"},
        {cols, "Hexes in 1 row"},
        {rows, "Hexes in 1 column"},
        {settings.LineThickness, "Thickness of hex grid line"},
    };
    for (const auto& bound : lowerBounds) {
        if (bound.value < 1) {
            reporter_.ShowError(std::string(bound.label) + " must be at least 1.");
            return 0;
        }
    }

    NumberingState numbering;
    if (settings.Numbering) numbering = PrepareNumbering(settings, rows, cols);
    const HexGeometry geometry = ComputeHexGeometry(settings, rows, cols);
    reporter_.ShowSizeText(ImageSizeText(geometry.GridWidth, geometry.GridHeight));

    std::unique_ptr<RasterImage> work =
        CreateRasterImage(geometry.WorkWidth(), geometry.WorkHeight(), PixelFormat::Rgba8888);
    if (!work) {
        reporter_.ShowError("Image is too large!");
        return 0;
    }
    // Nothing reads the previous grid while this one is drawn; letting it go now keeps the
    // peak at one work image.
    gridImage_.reset();
    reporter_.ShowProgress();

    Canvas canvas;
    if (!canvas.BeginDrawing(work.get())) {
        reporter_.ReportCreationFailure("CreateHexGrid", __LINE__);
        reporter_.HideProgress();
        return 0;
    }
    canvas.SetDrawMode(DrawMode::Blend);
    canvas.FillBox(0, 0, canvas.CanvasWidth(), canvas.CanvasHeight(), settings.BackgroundColor());
    if (numberFont) canvas.SelectFont(std::move(numberFont));

    GridPainter(canvas, settings, geometry, numbering, rows, cols).DrawAll(reporter_);
    canvas.EndDrawing();

    // The rows move up inside the work buffer, so the cut-out needs no second fresh buffer.
    work->CropInPlace(static_cast<int>(geometry.Margin), static_cast<int>(geometry.Margin),
                      static_cast<int>(geometry.GridWidth), static_cast<int>(geometry.GridHeight));
    gridImage_ = std::move(work);
    reporter_.HideProgress();
    return 1;
}

} // namespace cellweave
