// The commands behind the settings: defaults, the settings file, the colour and font choosers
// and the swatches they repaint.
#include "ui/Application.h"

#include "canvas/Canvas.h"
#include "common/Numbers.h"
#include "output/FailureReport.h"
#include "settings/SettingsFile.h"
#include "ui/ControlBinding.h"
#include "ui/ImageConvert.h"
#include "ui/SpinField.h"
#include "ui/TextField.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPalette>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>

#include <cmath>

namespace cellweave {

namespace {

// Keeps the grid settings and what the main window shows of them in step, with stored_ as the
// shared state. GetColor and GetFont edit stored_ from a chooser, while SetDefaults and LoadData
// replace it through PutInForce, then recreate the number font, restyle the sample and repaint the
// swatches, in that order. SaveData writes stored_ combined with the present control states. A
// swatch is painted into its own image first and then copied to its view. A drawing failure is
// reported and stops the command, because the program may have ended by then.
QColor ToQColor(Colour c) {
    return QColor(static_cast<int>(RedOf(c)), static_cast<int>(GreenOf(c)),
                  static_cast<int>(BlueOf(c)));
}

// Logical rather than physical dpi: Qt turns FontSample's point size into pixels with the
// logical value, so the sample and the rendered numbers come out the same size. Xvfb and some
// monitors also report physical sizes that make no sense.
int ScreenDpiY() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return 96;
    const long dpi = std::lround(screen->logicalDotsPerInchY());
    // A reading that rounds to zero or less also falls back: 0.4 rounds to 0 and gives 96, while
    // 119.6 gives 120.
    return dpi > 0 ? static_cast<int>(dpi) : 96;
}

// Every attribute is set explicitly: an attribute left unset would be inherited from the
// window's ControlFont.
QFont MakeQFont(const QString& family, int sizePoints, bool bold, bool italic, bool underline,
                bool strikeOut) {
    QFont font;
    font.setFamily(family);
    // QFont::pointSize() is -1 for a font sized in pixels, and the system font passed by
    // GiveFontSampleNumberFont can be one. Qt rejects such a size, so the default size stays.
    if (sizePoints > 0) font.setPointSize(sizePoints);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setItalic(italic);
    font.setUnderline(underline);
    font.setStrikeOut(strikeOut);
    return font;
}

void SetStatus(AppWindows& w, const char* text) {
    w.StatusField->setText(QString::fromUtf8(text));
}

} // namespace

// Returns false once the failure has been reported. Callers must then return without touching the
// windows. The colour is only painted here; storing it is the caller's job.
bool Application::PaintSwatch(ColorIndex index, Colour colour, bool transparentMark,
                              const char* procedure) {
    Canvas canvas;
    if (!canvas.BeginDrawing(swatches_[static_cast<int>(index)].get())) {
        ReportCreationFailure(procedure, __LINE__);
        return false;
    }
    canvas.SetDrawMode(DrawMode::Replace);
    canvas.FillBox(0, 0, SwatchSize, SwatchSize, colour);
    if (transparentMark) canvas.DrawTextAt(4, 4, "TR", SwatchRed, SwatchGrey);
    canvas.EndDrawing();
    ShowSwatch(index);
    return true;
}

void Application::ShowSwatch(ColorIndex index) {
    const int i = static_cast<int>(index);
    SetViewImage(windows_->SwatchViews[i], ToQImage(*swatches_[i]));
}

void Application::SetFontSampleBack(Colour back) {
    QPalette palette = windows_->FontSample->palette();
    // The Disabled group is left alone, so the sample keeps its greyed look while hex numbering is
    // switched off.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Base, ToQColor(back));
    }
    windows_->FontSample->setPalette(palette);
}

void Application::SetFontSampleText(Colour text) {
    QPalette palette = windows_->FontSample->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Text, ToQColor(text));
    }
    windows_->FontSample->setPalette(palette);
}

void Application::SetFontSampleColours(Colour back, Colour text) {
    SetFontSampleBack(back);
    SetFontSampleText(text);
}

void Application::GiveFontSampleNumberFont() {
    const NumberFontSpec& f = stored_.NumberFont;
    // Tests the created font, not the stored description, so CreateNumberFont must have run since
    // stored_.NumberFont last changed.
    if (numberFont_) {
        windows_->FontSample->setFont(MakeQFont(
            QString::fromStdString(f.Face), f.Size, (f.Style & Bold) != 0, (f.Style & Italic) != 0,
            (f.Style & Underline) != 0, (f.Style & StrikeOut) != 0));
    } else {
        // No number font: the system's font, not ControlFont.
        const QFont system = QApplication::font();
        windows_->FontSample->setFont(
            MakeQFont(system.family(), system.pointSize(), false, false, false, false));
    }
}

bool Application::CreateNumberFont() {
    const NumberFontSpec& f = stored_.NumberFont;
    auto font = FontHandle::Create(f.Face, f.Size, f.Style, ScreenDpiY());
    // A failed creation also drops the previous font, so numberFont_ never describes an older
    // setting.
    numberFont_ = font ? *font : nullptr;
    return numberFont_ != nullptr;
}

void Application::DrawBoxes() {
    CELLWEAVE_MARK_LINE();
    const GridSettings& s = stored_;
    if (!PaintSwatch(ColorIndex::Line, s.LineColor(), false, "DrawBoxes")) return;
    const bool bgClear = s.BackgroundColor() == Transparent;
    // Grey only stands in on screen for a transparent background; stored_ keeps Transparent, and
    // the swatch gets its mark from bgClear.
    const Colour bgFace = bgClear ? SwatchGrey : s.BackgroundColor();
    if (!PaintSwatch(ColorIndex::Background, bgFace, bgClear, "DrawBoxes")) return;
    SetFontSampleBack(bgFace);
    windows_->FontSample->SetText(QStringLiteral("1234"));
    if (!PaintSwatch(ColorIndex::Number, s.NumberColor(), false, "DrawBoxes")) return;
    SetFontSampleText(s.NumberColor());
    if (!PaintSwatch(ColorIndex::Marker, s.MarkerColor(), false, "DrawBoxes")) return;
    const bool numberBackClear = s.NumberBackColor() == Transparent;
    // The result can be ignored because nothing follows. Callers learn of a failure from ended_.
    PaintSwatch(ColorIndex::NumberBack, numberBackClear ? SwatchGrey : s.NumberBackColor(),
                numberBackClear, "DrawBoxes");
}

void Application::GetColor(ColorIndex index) {
    CELLWEAVE_MARK_LINE();
    // Transparent has the channels of black, which the chooser opens with.
    const auto chosen = platform_.ChooseColour(stored_.Color(index) | MakeColour(0, 0, 0, 255));
    if (!chosen) return;
    // The alpha is forced to 255, so a picked colour is opaque and its swatch is painted without
    // the transparent mark.
    const Colour colour = MakeColour(RedOf(*chosen), GreenOf(*chosen), BlueOf(*chosen), 255);
    stored_.Color(index) = colour;
    if (!PaintSwatch(index, colour, false, "GetColor")) return;
    if (index == ColorIndex::Background) SetFontSampleBack(colour);
    if (index == ColorIndex::Number) SetFontSampleText(colour);
}

void Application::GetFont() {
    CELLWEAVE_MARK_LINE();
    FontRequest request;
    // The chooser opens with this face and size whatever font is stored. The colour comes from the
    // settings, and the weight and other attributes from the last accepted choice.
    request.Face = "Arial Narrow";
    request.SizePoints = 8;
    request.Color = stored_.NumberColor();
    request.Weight = rememberedStyle_.Weight;
    request.Italic = rememberedStyle_.Italic;
    request.Underline = rememberedStyle_.Underline;
    request.StrikeOut = rememberedStyle_.StrikeOut;
    const auto choice = platform_.ChooseFont(request);
    if (!choice) return;

    rememberedStyle_ = {choice->Weight, choice->Italic, choice->Underline, choice->StrikeOut};
    stored_.NumberFont.Face = choice->Face;
    // The chooser reports tenths of a point and the division drops the fraction, so 85 is stored
    // as 8.
    stored_.NumberFont.Size = choice->SizeTenths / 10;
    stored_.Color(ColorIndex::Number) =
        MakeColour(RedOf(choice->Color), GreenOf(choice->Color), BlueOf(choice->Color), 255);
    // Only a weight of exactly 700 sets Bold; 600 or 900 does not. rememberedStyle_ keeps the
    // exact weight for the next time the chooser opens.
    stored_.NumberFont.Style = (choice->Weight == 700 ? Bold : 0) | (choice->Italic ? Italic : 0) |
                               (choice->Underline ? Underline : 0) |
                               (choice->StrikeOut ? StrikeOut : 0);

    if (!CreateNumberFont()) {
        platform_.ShowMessage("Warning",
                              "That font is not present on the system.\r\n"
                              "Windows will choose the nearest equivalent.",
                              MessageButtons::Ok);
        return;
    }
    const Colour bg = stored_.BackgroundColor();
    SetFontSampleColours(bg == Transparent ? SwatchGrey : bg, stored_.NumberColor());
    GiveFontSampleNumberFont();

    Canvas canvas;
    if (!canvas.BeginDrawing(swatches_[static_cast<int>(ColorIndex::Number)].get())) {
        ReportCreationFailure("GetFont", __LINE__);
        return;
    }
    // The swatch is always one colour, so a fill from its corner covers all of it.
    canvas.FloodFill(0, 0, stored_.NumberColor());
    canvas.EndDrawing();
    ShowSwatch(ColorIndex::Number);
}

// Replaces the settings and the control states, but not the number font, the font sample or the
// swatches. Callers bring those up to date afterwards.
void Application::PutInForce(const SettingsFile& file) {
    // The fields read from the controls at rendering time keep whatever they held.
    stored_ = DeriveGridSettings({file.Stored, MakeSettingsFile(stored_).Controls});
    ApplyControls(*windows_, ControlValuesOf(file));
}

SettingsFile Application::ShownSettingsFile() const {
    // Every control line is taken from its control as it stands, which may disagree with the
    // stored value until the control's next event.
    SettingsFile file = MakeSettingsFile(stored_);
    file.Controls = ReadControls(*windows_).States;
    return file;
}

void Application::SetDefaults() {
    CELLWEAVE_MARK_LINE();
    PutInForce(MakeSettingsFile(DefaultSettings));
    // Failing to create the default font goes to ReportCreationFailure, whereas LoadData shows a
    // message and carries on.
    if (!CreateNumberFont()) {
        ReportCreationFailure("SetDefaults", __LINE__);
        return;
    }
    GiveFontSampleNumberFont();
    DrawBoxes();
    // DrawBoxes returns nothing, so ended_ is how a failure inside it is noticed before the status
    // field is used.
    if (ended_) return;
    SetStatus(*windows_, "Default settings loaded");
}

void Application::SaveData() {
    CELLWEAVE_MARK_LINE();
    const SettingsFile file = ShownSettingsFile();

    // A file that cannot be written leaves the old one and every setting as they were.
    const auto path = DefaultSettingsPath();
    // A missing path and a failed write end in the same Status, so one message covers both.
    Status saved = path ? SaveSettingsFile(*path, file) : Status::Failure(path.Error());
    if (!saved) {
        platform_.ShowMessage("Error", "The settings could not be saved.\r\n" + saved.Error(),
                              MessageButtons::Ok);
        return;
    }
    SetStatus(*windows_, "Settings saved to disk");
}

void Application::LoadData() {
    CELLWEAVE_MARK_LINE();
    const auto path = DefaultSettingsPath();
    Result<SettingsFile> loaded =
        path ? LoadSettingsFile(*path) : Result<SettingsFile>::Failure(path.Error());
    // Checked before PutInForce, so a failed load leaves the settings and controls untouched.
    if (!loaded) {
        platform_.ShowMessage("Error", "The settings could not be loaded.\r\n" + loaded.Error(),
                              MessageButtons::Ok);
        return;
    }
    PutInForce(*loaded);
    // Not fatal: numberFont_ is null now, so GiveFontSampleNumberFont shows the system font and
    // the remaining settings still take effect.
    if (!CreateNumberFont()) {
        platform_.ShowMessage("Error", "That font is not present on the system",
                              MessageButtons::Ok);
    }
    GiveFontSampleNumberFont();
    DrawBoxes();
    if (ended_) return;
    SetStatus(*windows_, "Settings loaded from disk");
}

} // namespace cellweave
