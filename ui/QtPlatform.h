// SPDX-License-Identifier: MIT
#pragma once

#include "ui/Platform.h"

#include <QString>

#include <memory>

class QPrinter;
class QWidget;

namespace cellweave {

// A window with this property set to true owns the dialogs opened while it is the active one.
inline constexpr const char* OwnsDialogsProperty = "cellweaveOwnsDialogs";

// The platform seam on Qt's own dialogs, clipboard and desktop services. Dialogs are parented
// to the given window so that they are modal to the program, or to the active window when it
// owns its dialogs (the map window's Save as opens over the map, not over the main window,
// which it would raise).
class QtPlatform : public Platform {
  public:
    explicit QtPlatform(QWidget* parent = nullptr) : parent_(parent) {}
    void SetParent(QWidget* parent) { parent_ = parent; }

    MessageAnswer ShowMessage(const std::string& title, const std::string& text,
                              MessageButtons buttons) override;
    std::optional<std::string> AskText(const std::string& title, const std::string& prompt,
                                       const std::string& initial) override;
    std::optional<Color> ChooseColor(Color initial) override;
    std::optional<FontChoice> ChooseFont(const FontRequest& request) override;
    std::optional<SaveFileChoice> ChooseSaveFile(const SaveFileRequest& request) override;
    std::optional<std::string> AskScaling(const ScalingQuestion& question) override;
    std::optional<PrinterPage> NextPrinterPage() override;
    std::unique_ptr<PrintJob> ChoosePrinter() override;
    bool SetClipboardImage(const QImage& image) override;
    bool OpenDocument(const std::string& path) override;

  private:
    QWidget* Owner() const;
    QWidget* parent_;
    QString lastPrinter_;
};

// A print job on a printer already set up: the one ChoosePrinter's dialog confirmed, or in tests
// one that prints into a PDF file.
std::unique_ptr<PrintJob> MakePrintJob(std::unique_ptr<QPrinter> printer);

} // namespace cellweave
