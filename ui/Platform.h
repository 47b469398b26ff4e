#pragma once

#include "common/Colour.h"

#include <optional>
#include <string>
#include <vector>

class QImage;

namespace cellweave {

enum class MessageButtons { Ok, YesNo, YesNoCancel };
enum class MessageAnswer { Ok, Yes, No, Cancel };

// What the font chooser opens with. Style is given as the attributes the chooser shows, so the
// remembered style of the last choice can be handed back unchanged.
struct FontRequest {
    std::string Face;
    int SizePoints = 0;
    Colour Color = 0;
    int Weight = 400; // 700 is bold
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
};

struct FontChoice {
    std::string Face;
    int SizeTenths = 0; // tenths of a point
    Colour Color = 0;   // red, green and blue; alpha is the caller's business
    int Weight = 400;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
};

struct SaveFileRequest {
    std::string Title;
    std::vector<std::string> Filters; // e.g. "PNG image (*.png)"
    int InitialFilter = 0;
    std::string InitialPath;
};

struct SaveFileChoice {
    std::string Path;
    int Filter = 0;
};

// Everything the commands need from the desktop besides their own windows: the standard
// dialogs, the clipboard, the printer and the system's document viewer. The app uses the Qt
// implementation; tests answer from a script and see every call.
class Platform {
  public:
    virtual ~Platform() = default;

    virtual MessageAnswer ShowMessage(const std::string& title, const std::string& text,
                                      MessageButtons buttons) = 0;
    virtual std::optional<std::string> AskText(const std::string& title, const std::string& prompt,
                                               const std::string& initial) = 0;
    // Red, green and blue of the choice (alpha 255), or nothing when cancelled.
    virtual std::optional<Colour> ChooseColour(Colour initial) = 0;
    virtual std::optional<FontChoice> ChooseFont(const FontRequest& request) = 0;
    virtual std::optional<SaveFileChoice> ChooseSaveFile(const SaveFileRequest& request) = 0;
    // True when the user confirmed the print dialog.
    virtual bool ChoosePrinter() = 0;
    virtual bool SetClipboardImage(const QImage& image) = 0;
    virtual bool OpenDocument(const std::string& path) = 0;
};

} // namespace cellweave
