// SPDX-License-Identifier: MIT
#include "ui/SwatchCommands.h"

#include "canvas/Canvas.h"
#include "faults/FailureReport.h"
#include "ui/ImageConvert.h"
#include "ui/Platform.h"
#include "ui/TextField.h"
#include "ui/Windows.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPalette>
#include <QScreen>

#include <cmath>

namespace cellweave {

namespace {

// Logical rather than physical dpi: Qt turns FontSample's point size into pixels with the
// logical value, so the sample and the rendered numbers come out the same size. Xvfb and some
// monitors also report physical sizes that make no sense.
int ScreenDpiY() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return 96;
    const long dpi = std::lround(screen->logicalDotsPerInchY());
    return dpi > 0 ? static_cast<int>(dpi) : 96;
}

// Every attribute is set explicitly: an attribute left unset would be inherited from the
// window's ControlFont.
QFont MakeQFont(const QString& family, int sizePoints, bool bold, bool italic, bool underline,
                bool strikeOut) {
    QFont font;
    font.setFamily(family);
    if (sizePoints > 0) font.setPointSize(sizePoints);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setItalic(italic);
    font.setUnderline(underline);
    font.setStrikeOut(strikeOut);
    return font;
}

} // namespace

bool SwatchCommands::CreateSwatches(const ImageFactory& factory,
                                    std::array<QImage, ColorCount>& shown) {
    for (int i = 0; i < ColorCount; ++i) {
        swatches_[i] = factory(SwatchSize, SwatchSize, PixelFormat::Rgbx8888);
        if (!swatches_[i]) return false;
        shown[i] = ToQImage(*swatches_[i]);
    }
    return true;
}

bool SwatchCommands::PaintSwatch(ColorIndex index, Color color, bool transparentMark,
                                 const char* procedure) {
    Canvas canvas;
    if (!canvas.BeginDrawing(swatches_[static_cast<int>(index)].get())) {
        context_.ReportCreationFailure(procedure, __LINE__);
        return false;
    }
    canvas.SetDrawMode(DrawMode::Replace);
    canvas.FillBox(0, 0, SwatchSize, SwatchSize, color);
    if (transparentMark) canvas.DrawTextAt(4, 4, "TR", SwatchRed, SwatchGrey);
    canvas.EndDrawing();
    ShowSwatch(index);
    return true;
}

void SwatchCommands::ShowSwatch(ColorIndex index) {
    const int i = static_cast<int>(index);
    SetViewImage(context_.Windows->SwatchViews[i], ToQImage(*swatches_[i]));
}

void SwatchCommands::SetFontSampleColor(QPalette::ColorRole role, Color color) {
    TextField* sample = context_.Windows->FontSample;
    QPalette palette = sample->palette();
    // The background stays while Hex Numbering is cleared; the text greys as any disabled
    // control's does.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        if (group == QPalette::Disabled && role != QPalette::Base) continue;
        palette.setColor(group, role, ToQColor(color));
    }
    sample->setPalette(palette);
}

void SwatchCommands::SetFontSampleColors(Color back, Color text) {
    SetFontSampleColor(QPalette::Base, back);
    SetFontSampleColor(QPalette::Text, text);
}

void SwatchCommands::GiveFontSampleNumberFont(const NumberFontSpec& f) {
    if (numberFont_) {
        context_.Windows->FontSample->setFont(MakeQFont(
            QString::fromStdString(f.Face), f.Size, (f.Style & Bold) != 0, (f.Style & Italic) != 0,
            (f.Style & Underline) != 0, (f.Style & StrikeOut) != 0));
    } else {
        // No number font: the system's font, not ControlFont.
        const QFont system = QApplication::font();
        context_.Windows->FontSample->setFont(
            MakeQFont(system.family(), system.pointSize(), false, false, false, false));
    }
}

std::string SwatchCommands::MissingFontText(const NumberFontSpec& font) {
    return "That font is not present on the system: \"" + font.Face + "\"";
}

std::string SwatchCommands::MissingFontWarning(const NumberFontSpec& font) {
    const std::string nearest = FontHandle::NearestFamily(font.Face, font.Style);
    return MissingFontText(font) + ".\r\nThe system will choose the nearest font" +
           (nearest.empty() ? std::string(".") : ": \"" + nearest + "\".");
}

bool SwatchCommands::CreateNumberFont(const NumberFontSpec& f) {
    auto font = FontHandle::Create(f.Face, f.Size, f.Style, ScreenDpiY());
    numberFont_ = font ? *font : nullptr;
    numberFontError_ = font ? std::string() : font.Error();
    return numberFont_ != nullptr;
}

void SwatchCommands::DrawBoxes(const GridSettings& s) {
    CELLWEAVE_MARK_LINE();
    if (!PaintSwatch(ColorIndex::Line, s.LineColor(), false, "DrawBoxes")) return;
    const bool bgClear = s.BackgroundColor() == Transparent;
    const Color bgFace = bgClear ? SwatchGrey : s.BackgroundColor();
    if (!PaintSwatch(ColorIndex::Background, bgFace, bgClear, "DrawBoxes")) return;
    SetFontSampleColor(QPalette::Base, bgFace);
    context_.Windows->FontSample->SetText(QStringLiteral("1234"));
    if (!PaintSwatch(ColorIndex::Number, s.NumberColor(), false, "DrawBoxes")) return;
    SetFontSampleColor(QPalette::Text, s.NumberColor());
    if (!PaintSwatch(ColorIndex::Marker, s.MarkerColor(), false, "DrawBoxes")) return;
    const bool numberBackClear = s.NumberBackColor() == Transparent;
    PaintSwatch(ColorIndex::NumberBack, numberBackClear ? SwatchGrey : s.NumberBackColor(),
                numberBackClear, "DrawBoxes");
}

void SwatchCommands::GetColor(GridSettings& settings, ColorIndex index) {
    CELLWEAVE_MARK_LINE();
    // Transparent has the channels of black, which the chooser opens with.
    const auto chosen =
        context_.Dialogs.ChooseColor(settings.ColorAt(index) | MakeColor(0, 0, 0, 255));
    if (!chosen) return;
    const Color color = MakeColor(RedOf(*chosen), GreenOf(*chosen), BlueOf(*chosen), 255);
    settings.ColorAt(index) = color;
    if (!PaintSwatch(index, color, false, "GetColor")) return;
    if (index == ColorIndex::Background) SetFontSampleColor(QPalette::Base, color);
    if (index == ColorIndex::Number) SetFontSampleColor(QPalette::Text, color);
}

void SwatchCommands::GetFont(GridSettings& settings) {
    CELLWEAVE_MARK_LINE();
    FontRequest request;
    request.Face = "Arial Narrow";
    request.SizePoints = 8;
    request.TextColor = settings.NumberColor();
    request.Weight = rememberedStyle_.Weight;
    request.Italic = rememberedStyle_.Italic;
    request.Underline = rememberedStyle_.Underline;
    request.StrikeOut = rememberedStyle_.StrikeOut;
    const auto choice = context_.Dialogs.ChooseFont(request);
    if (!choice) return;

    rememberedStyle_ = {choice->Weight, choice->Italic, choice->Underline, choice->StrikeOut};
    settings.NumberFont.Face = choice->Face;
    settings.NumberFont.Size = choice->SizeTenths / 10;
    settings.ColorAt(ColorIndex::Number) = MakeColor(
        RedOf(choice->TextColor), GreenOf(choice->TextColor), BlueOf(choice->TextColor), 255);
    settings.NumberFont.Style = (choice->Weight == 700 ? Bold : 0) | (choice->Italic ? Italic : 0) |
                                (choice->Underline ? Underline : 0) |
                                (choice->StrikeOut ? StrikeOut : 0);

    if (!CreateNumberFont(settings.NumberFont)) {
        context_.Dialogs.ShowMessage("Warning", MissingFontWarning(settings.NumberFont),
                                     MessageButtons::Ok);
        return;
    }
    const Color bg = settings.BackgroundColor();
    SetFontSampleColors(bg == Transparent ? SwatchGrey : bg, settings.NumberColor());
    GiveFontSampleNumberFont(settings.NumberFont);

    Canvas canvas;
    if (!canvas.BeginDrawing(swatches_[static_cast<int>(ColorIndex::Number)].get())) {
        context_.ReportCreationFailure("GetFont", __LINE__);
        return;
    }
    // The swatch is always one colour, so a fill from its corner covers all of it.
    canvas.FloodFill(0, 0, settings.NumberColor());
    canvas.EndDrawing();
    ShowSwatch(ColorIndex::Number);
}

} // namespace cellweave
