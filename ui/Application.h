#pragma once

#include "canvas/FontHandle.h"
#include "canvas/RasterImage.h"
#include "render/GridSettings.h"
#include "render/HexGrid.h"
#include "ui/ControlId.h"
#include "ui/Platform.h"
#include "ui/WindowReporter.h"
#include "ui/Windows.h"

#include <QObject>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

class QColor;

namespace cellweave {

class TextField;

inline constexpr Colour SwatchGrey = MakeColour(212, 208, 200);
inline constexpr Colour SwatchRed = MakeColour(255, 0, 0);
inline constexpr int SwatchSize = 25;

// The attributes the font chooser opens with, taken from the last confirmed choice.
struct RememberedFontStyle {
    int Weight = 400;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
};

// The desktop program: its windows, the stored settings, and the commands the controls start.
// Every control event goes through one table from control identity to handler.
class Application : public QObject {
  public:
    // endProgram is how the program ends, with exit code 0 after the quit question is answered
    // Yes and FailureExitCode after a failure report; the app passes one that leaves the event
    // loop with that code.
    using EndHandler = std::function<void(int exitCode)>;
    Application(Platform& platform, EndHandler endProgram);
    ~Application() override;

    // Swatches, windows and the default settings; afterwards the event loop takes over.
    void Start();
    bool Ended() const { return ended_; }
    int ExitCode() const { return exitCode_; }

    // How the swatch images are made; tests replace it to see a creation failure reported.
    using ImageFactory =
        std::function<std::unique_ptr<RasterImage>(std::int64_t, std::int64_t, PixelFormat)>;
    void SetSwatchFactory(ImageFactory factory) { swatchFactory_ = std::move(factory); }
    // Where the installed help document is looked for after the current folder: the folder of
    // the program's executable.
    void SetProgramFolder(std::string folder) { programFolder_ = std::move(folder); }

    // The commands, as the controls run them.
    void SetDefaults();
    void DrawBoxes();
    void GetColor(ColorIndex index);
    void GetFont();
    void SaveData();
    void LoadData();
    void Create();
    void ExportGridImage();
    void CopyImageToClipboard(const RasterImage& image);
    void PrintGrid();
    void ShowPreview();
    void ConfirmQuit();
    void OpenHelp();

    AppWindows& Windows() { return *windows_; }
    // The stored values; the fields read from the controls at rendering time are not kept here.
    const GridSettings& Stored() const { return stored_; }
    // What a rendering started now would use.
    GridSettings CurrentSettings() const;
    const RasterImage& Swatch(ColorIndex index) const {
        return *swatches_[static_cast<int>(index)];
    }
    const RasterImage* GridImage() const { return renderer_.GridImage(); }
    const RasterImage* PreviewImage() const { return previewImage_.get(); }
    const std::shared_ptr<const FontHandle>& NumberFont() const { return numberFont_; }
    const RememberedFontStyle& RememberedStyle() const { return rememberedStyle_; }
    float PrintScale() const { return printScale_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildHandlers();
    void ConnectControls();
    void Dispatch(ControlId id);
    void EndProgram(int exitCode);
    void ReportCreationFailure(const char* procedure, int line);

    void ApplyCenterMarkersRule();
    void ApplySidelessRule();
    void ApplyNumberingRule();
    void ValidateFirstField(TextField* field, std::string& stored);

    bool PaintSwatch(ColorIndex index, Colour colour, bool transparentMark, const char* procedure);
    void ShowSwatch(ColorIndex index);
    void SetFontSampleColours(Colour back, Colour text);
    void SetFontSampleBack(Colour back);
    void SetFontSampleText(Colour text);
    void GiveFontSampleNumberFont();
    bool CreateNumberFont();
    int RenderHexGrid();

    Platform& platform_;
    EndHandler endProgram_;
    ImageFactory swatchFactory_;
    std::string programFolder_;
    WindowReporter reporter_;
    HexGridRenderer renderer_;
    GridSettings stored_;
    std::array<std::unique_ptr<RasterImage>, ColorCount> swatches_;
    std::unique_ptr<AppWindows> windows_;
    std::shared_ptr<const FontHandle> numberFont_;
    std::unique_ptr<RasterImage> previewImage_;
    RememberedFontStyle rememberedStyle_;
    float printScale_;

    std::map<ControlId, std::function<void()>> handlers_;
    std::deque<ControlId> pending_;
    bool busy_ = false;
    bool ended_ = false;
    int exitCode_ = 0;
};

} // namespace cellweave
