// SPDX-License-Identifier: MIT
#pragma once

#include "common/Color.h"

#include <QColor>
#include <QImage>

namespace cellweave {

class RasterImage;

// The one conversion from our images to Qt's. A 24-bit image holds its alpha byte at 0, so it
// becomes an opaque RGB32 image; a 32-bit one keeps its (straight, not premultiplied) alpha.
QImage ToQImage(const RasterImage& image);
// The same into `into`, whose memory is kept when it has the size and format already: a view
// redrawn on every change spares itself fresh memory, which costs more than the copying.
void ToQImage(const RasterImage& image, QImage& into);

// Red, green and blue only, opaque: what paper gets. A transparent pixel prints as the channels
// it holds, black for the transparent colour.
QImage ToOpaqueQImage(const RasterImage& image);

// An RGB32 image of that size, or a null one when the machine cannot back it.
QImage CreateOpaqueQImage(int width, int height);
// The band's rows as paper shows them, into `into` from row `top` down: opaque, a pixel with
// straight alpha composed over white, so that a transparent background prints as paper rather
// than as the black its channels hold.
void CopyPaperRows(const RasterImage& band, QImage& into, int top);

// Red, green and blue only; Qt's colours here are always opaque.
QColor ToQColor(Color color);

} // namespace cellweave
