// SPDX-License-Identifier: MIT
#include "ui/ImageConvert.h"

#include "canvas/MemoryBudget.h"
#include "canvas/RasterImage.h"

#include <algorithm>
#include <cstring>

namespace cellweave {

namespace {

// A copy the machine cannot back would end the program when the out-of-memory killer steps in,
// not fail its allocation: it is not made, and the caller gets a null image.
bool CanHoldCopy(int width, int height) {
    return CanBackFreshMemory(static_cast<std::uint64_t>(width) *
                              static_cast<std::uint64_t>(height) * 4);
}

// What a row's alpha becomes in an opaque image: dropped (a 24-bit image holds it at 0), or
// the straight-alpha pixel composed over white, as paper shows it.
enum class Alpha { Dropped, OverWhite };

void CopyOpaqueRow(const Color* from, int width, Alpha alpha, QRgb* to) {
    if (alpha == Alpha::Dropped) {
        for (int x = 0; x < width; ++x)
            to[x] = qRgb(static_cast<int>(RedOf(from[x])), static_cast<int>(GreenOf(from[x])),
                         static_cast<int>(BlueOf(from[x])));
        return;
    }
    for (int x = 0; x < width; ++x) {
        const unsigned opacity = AlphaOf(from[x]);
        to[x] = qRgb(static_cast<int>(OverWhite(RedOf(from[x]), opacity)),
                     static_cast<int>(OverWhite(GreenOf(from[x]), opacity)),
                     static_cast<int>(OverWhite(BlueOf(from[x]), opacity)));
    }
}

QImage ToRgbaQImage(const RasterImage& image) {
    if (!CanHoldCopy(image.Width(), image.Height())) return QImage();
    // RasterImage rows are RGBA bytes without padding
    const QImage view(reinterpret_cast<const uchar*>(image.Pixels()), image.Width(), image.Height(),
                      image.Width() * 4, QImage::Format_RGBA8888);
    return view.copy();
}

} // namespace

QImage ToQImage(const RasterImage& image) {
    if (image.HasAlpha()) return ToRgbaQImage(image);
    return ToOpaqueQImage(image);
}

void ToQImage(const RasterImage& image, QImage& into) {
    const QImage::Format format = image.HasAlpha() ? QImage::Format_RGBA8888 : QImage::Format_RGB32;
    if (into.width() != image.Width() || into.height() != image.Height() ||
        into.format() != format) {
        into = image.HasAlpha() ? ToRgbaQImage(image) : ToOpaqueQImage(image);
        return;
    }
    for (int y = 0; y < image.Height(); ++y) {
        const Color* row = image.Row(y);
        if (image.HasAlpha()) {
            std::memcpy(into.scanLine(y), row, static_cast<std::size_t>(image.Width()) * 4);
            continue;
        }
        CopyOpaqueRow(row, image.Width(), Alpha::Dropped,
                      reinterpret_cast<QRgb*>(into.scanLine(y)));
    }
}

QImage ToOpaqueQImage(const RasterImage& image) {
    QImage out = CreateOpaqueQImage(image.Width(), image.Height());
    for (int y = 0; y < out.height(); ++y)
        CopyOpaqueRow(image.Row(y), image.Width(), Alpha::Dropped,
                      reinterpret_cast<QRgb*>(out.scanLine(y)));
    return out;
}

QImage CreateOpaqueQImage(int width, int height) {
    if (!CanHoldCopy(width, height)) return QImage();
    return QImage(width, height, QImage::Format_RGB32);
}

void CopyPaperRows(const RasterImage& band, QImage& into, int top) {
    for (int y = 0; y < band.Height() && top + y < into.height(); ++y)
        CopyOpaqueRow(band.Row(y), std::min(band.Width(), into.width()),
                      band.HasAlpha() ? Alpha::OverWhite : Alpha::Dropped,
                      reinterpret_cast<QRgb*>(into.scanLine(top + y)));
}

QColor ToQColor(Color color) {
    return QColor(static_cast<int>(RedOf(color)), static_cast<int>(GreenOf(color)),
                  static_cast<int>(BlueOf(color)));
}

} // namespace cellweave
