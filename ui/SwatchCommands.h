// SPDX-License-Identifier: MIT
#pragma once

#include "canvas/FontHandle.h"
#include "canvas/RasterImage.h"
#include "render/GridSettings.h"
#include "ui/CommandContext.h"

#include <QImage>
#include <QPalette>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace cellweave {

inline constexpr Color SwatchGrey = MakeColor(212, 208, 200);
inline constexpr Color SwatchRed = MakeColor(255, 0, 0);
inline constexpr int SwatchSize = 25;

// The attributes the font chooser opens with, taken from the last confirmed choice.
struct RememberedFontStyle {
    int Weight = 400;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
};

// The colour swatches, the font sample and the number font, and the choosers that change them.
// The colours and the font are the settings' own; these show them.
class SwatchCommands {
  public:
    using ImageFactory =
        std::function<std::unique_ptr<RasterImage>(std::int64_t, std::int64_t, PixelFormat)>;

    explicit SwatchCommands(CommandContext& context) : context_(context) {}

    // The swatch images, before any window exists. False when one cannot be made; those made
    // before it stay.
    bool CreateSwatches(const ImageFactory& factory, std::array<QImage, ColorCount>& shown);

    void DrawBoxes(const GridSettings& settings);
    void GetColor(GridSettings& settings, ColorIndex index);
    void GetFont(GridSettings& settings);
    // False when the font cannot be made; NumberFontError() then says why.
    bool CreateNumberFont(const NumberFontSpec& font);
    const std::string& NumberFontError() const { return numberFontError_; }
    // What the boxes say of a face that is not installed: its name, and for the warning the
    // family the system draws with instead.
    static std::string MissingFontText(const NumberFontSpec& font);
    static std::string MissingFontWarning(const NumberFontSpec& font);
    void GiveFontSampleNumberFont(const NumberFontSpec& font);

    const RasterImage& Swatch(ColorIndex index) const {
        return *swatches_[static_cast<int>(index)];
    }
    const std::shared_ptr<const FontHandle>& NumberFont() const { return numberFont_; }
    const RememberedFontStyle& RememberedStyle() const { return rememberedStyle_; }

  private:
    bool PaintSwatch(ColorIndex index, Color color, bool transparentMark, const char* procedure);
    void ShowSwatch(ColorIndex index);
    void SetFontSampleColors(Color back, Color text);
    void SetFontSampleColor(QPalette::ColorRole role, Color color);

    CommandContext& context_;
    std::array<std::unique_ptr<RasterImage>, ColorCount> swatches_;
    std::shared_ptr<const FontHandle> numberFont_;
    std::string numberFontError_;
    RememberedFontStyle rememberedStyle_;
};

} // namespace cellweave
