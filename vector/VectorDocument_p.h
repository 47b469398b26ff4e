// SPDX-License-Identifier: MIT
#pragma once

#include "common/ByteSink.h"
#include "common/Result.h"
#include "render/HexLayout.h"
#include "vector/LabelFont_p.h"

#include <cairo.h>

#include <memory>

// What the SVG, PDF and poster writers share: the sink under cairo, the checks and the fonts.
namespace cellweave {

// Carries the sink's first failure out of cairo, which only knows that a write failed.
struct StreamTarget {
    ByteSink* Sink;
    Status Outcome = Status::Ok();
};

// cairo's write callback; the closure is a StreamTarget.
cairo_status_t WriteToSink(void* closure, const unsigned char* data, unsigned int length);

// A grid beyond what cairo's coordinates hold at this resolution.
Status CheckVectorPage(const HexLayout& layout, double pixelsPerInch);

// The label font for the number font, or for the canvas's default font when there is none, as in
// the renderer.
Result<std::shared_ptr<LabelFont>> LabelFontFor(const GridSettings& settings,
                                                std::shared_ptr<const FontHandle> numberFont);

// Ends the drawing: lets the context and the surface go once the surface is finished, and gives
// the outcome, the sink's failure first, as it is the cause of cairo's.
Status FinishVectorDocument(cairo_t* cr, cairo_surface_t* surface, const StreamTarget& target);

} // namespace cellweave
