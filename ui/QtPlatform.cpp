// SPDX-License-Identifier: MIT
#include "ui/QtPlatform.h"

#include "canvas/FontHandle.h"

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleValidator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QInputDialog>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMarginsF>
#include <QMessageBox>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace cellweave {

namespace {

QString ToQ(const std::string& text) {
    return QString::fromStdString(text);
}

QColor ToQColor(Color c) {
    return QColor(static_cast<int>(RedOf(c)), static_cast<int>(GreenOf(c)),
                  static_cast<int>(BlueOf(c)));
}

Color FromQColor(const QColor& c) {
    return MakeColor(static_cast<unsigned>(c.red()), static_cast<unsigned>(c.green()),
                     static_cast<unsigned>(c.blue()));
}

// Qt's font dialog as a part of another dialog. On its own it accepts or rejects itself on Enter
// and Escape, which would hide it and leave the outer dialog empty; here those keys act on the
// outer dialog instead.
class EmbeddedFontDialog : public QFontDialog {
  public:
    EmbeddedFontDialog(QDialog* outer) : QFontDialog(outer), outer_(outer) {
        setWindowFlags(Qt::Widget);
        setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
        // Qt's size field takes whole numbers only and reads a typed "10.5" as 105.
        for (auto* edit : findChildren<QLineEdit*>()) {
            if (qobject_cast<const QIntValidator*>(edit->validator()) == nullptr) continue;
            auto* sizes = new QDoubleValidator(1, 512, 1, edit);
            sizes->setLocale(QLocale::c());
            sizes->setNotation(QDoubleValidator::StandardNotation);
            edit->setValidator(sizes);
            sizeEdit_ = edit;
        }
    }

    void done(int result) override { outer_->done(result); }

    // The size as typed, in tenths of a point; Qt's own font holds whole points only.
    int SizeTenths() const {
        bool ok = false;
        const double typed =
            sizeEdit_ != nullptr ? QLocale::c().toDouble(sizeEdit_->text(), &ok) : 0;
        if (ok && typed > 0) return static_cast<int>(std::lround(typed * 10));
        return static_cast<int>(std::lround(currentFont().pointSizeF() * 10));
    }

  private:
    QDialog* outer_;
    QLineEdit* sizeEdit_ = nullptr;
};

// Qt's font dialog has no colour, which the program's font choice includes: the dialog is
// embedded as a plain widget beside a colour button.
class FontAndColorDialog : public QDialog {
  public:
    FontAndColorDialog(QWidget* parent, const QFont& font, Color color)
        : QDialog(parent), color_(color) {
        setWindowTitle(QStringLiteral("Font"));
        fonts_ = new EmbeddedFontDialog(this);
        fonts_->setCurrentFont(font);

        auto* colorRow = new QHBoxLayout;
        auto* colorButton = new QPushButton(QStringLiteral("Colour..."), this);
        colorButton->setObjectName(QStringLiteral("colourButton"));
        sample_ = new QLabel(this);
        sample_->setFixedSize(40, 20);
        sample_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        sample_->setAutoFillBackground(true);
        ShowColor();
        colorRow->addWidget(colorButton);
        colorRow->addWidget(sample_);
        colorRow->addStretch(1);
        connect(colorButton, &QPushButton::clicked, this, [this] {
            const QColor chosen = QColorDialog::getColor(ToQColor(color_), this);
            if (chosen.isValid()) {
                color_ = FromQColor(chosen);
                ShowColor();
            }
        });

        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

        auto* layout = new QVBoxLayout(this);
        layout->addWidget(fonts_);
        layout->addLayout(colorRow);
        layout->addWidget(buttons);
    }

    QFont SelectedFont() const { return fonts_->currentFont(); }
    int SelectedSizeTenths() const { return fonts_->SizeTenths(); }
    Color SelectedColor() const { return color_; }

  private:
    void ShowColor() {
        QPalette palette = sample_->palette();
        palette.setColor(QPalette::Window, ToQColor(color_));
        sample_->setPalette(palette);
    }

    EmbeddedFontDialog* fonts_;
    QLabel* sample_;
    Color color_;
};

PrinterPage PageOf(const QPrinter& printer) {
    const QPageLayout layout = printer.pageLayout();
    const QRectF paper = layout.fullRect(QPageLayout::Millimeter);
    const QMarginsF margins = layout.margins(QPageLayout::Millimeter);
    PrinterPage page;
    // The short name a paper goes by ("A4", "Letter"); Qt's own names are longer ("Letter /
    // ANSI A"), and a custom size has no short one.
    const QPageSize size = layout.pageSize();
    page.PaperName = (size.id() == QPageSize::Custom ? size.name() : size.key()).toStdString();
    page.PaperWidthMm = paper.width();
    page.PaperHeightMm = paper.height();
    page.MarginMm = std::max({margins.left(), margins.top(), margins.right(), margins.bottom()});
    page.DotsPerInch = printer.resolution();
    page.PrintableWidth = printer.width();
    page.PrintableHeight = printer.height();
    return page;
}

// The scaling question's input box, with the size the typed factor prints at beneath it and the
// choice of a hex size instead, which fills in the factor that gives it.
class ScalingDialog : public QDialog {
  public:
    ScalingDialog(QWidget* parent, const ScalingQuestion& question) : QDialog(parent) {
        setObjectName(QStringLiteral("scaling"));
        setWindowTitle(ToQ(question.Title));
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(ToQ(question.Prompt), this));
        auto* factor = new QLineEdit(ToQ(question.Initial), this);
        factor->setObjectName(QStringLiteral("factor"));
        layout->addWidget(factor);
        auto* printed = new QLabel(this);
        printed->setObjectName(QStringLiteral("printedSize"));
        layout->addWidget(printed);
        if (question.Describe) {
            const auto show = [printed, describe = question.Describe](const QString& text) {
                printed->setText(ToQ(describe(text.toStdString())));
            };
            show(factor->text());
            connect(factor, &QLineEdit::textChanged, this, show);
        } else {
            printed->hide();
        }
        if (question.AnswerForHexes) {
            auto* row = new QHBoxLayout;
            auto* hexes = new QLineEdit(this);
            hexes->setObjectName(QStringLiteral("hexMillimetres"));
            auto* sizes = new QDoubleValidator(0.1, 10000, 2, hexes);
            sizes->setLocale(QLocale::c());
            sizes->setNotation(QDoubleValidator::StandardNotation);
            hexes->setValidator(sizes);
            row->addWidget(new QLabel(QStringLiteral("Or print at hexes of"), this));
            row->addWidget(hexes);
            row->addWidget(new QLabel(QStringLiteral("mm across"), this));
            row->addStretch(1);
            layout->addLayout(row);
            connect(hexes, &QLineEdit::textEdited, this,
                    [factor, answer = question.AnswerForHexes](const QString& text) {
                        bool ok = false;
                        const double millimetres = QLocale::c().toDouble(text, &ok);
                        if (ok && millimetres > 0) factor->setText(ToQ(answer(millimetres)));
                    });
        }
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        layout->addWidget(buttons);
        factor_ = factor;
        factor->selectAll();
        factor->setFocus();
    }

    std::string Answer() const { return factor_->text().toStdString(); }

  private:
    QLineEdit* factor_ = nullptr;
};

class QtPrintJob : public PrintJob {
  public:
    explicit QtPrintJob(std::unique_ptr<QPrinter> printer) : printer_(std::move(printer)) {}
    ~QtPrintJob() override { End(); }

    bool Begin(const std::string& documentName) override {
        printer_->setDocName(ToQ(documentName));
        // QPainter starts the job and its first page together.
        return painter_.begin(printer_.get());
    }

    PrinterPage Page() const override { return PageOf(*printer_); }

    bool PrintDocument(const std::string& documentName, const std::string& pdfPath) override {
        // Qt draws pages, it does not pass a finished PDF on: that goes to the print system
        // itself, or, for a printer that writes a PDF file, into that file.
        if (printer_->outputFormat() == QPrinter::PdfFormat) {
            const QString target = printer_->outputFileName();
            QFile::remove(target);
            return !target.isEmpty() && QFile::copy(ToQ(pdfPath), target);
        }
        if (printer_->printerName().isEmpty()) return false;
        QProcess lp;
        lp.start(QStringLiteral("lp"),
                 {QStringLiteral("-d"), printer_->printerName(), QStringLiteral("-t"),
                  ToQ(documentName), QStringLiteral("-n"), QString::number(printer_->copyCount()),
                  QStringLiteral("--"), ToQ(pdfPath)});
        // lp has queued a copy of the file once it ends, so the caller may then remove it.
        return lp.waitForFinished(60000) && lp.exitStatus() == QProcess::NormalExit &&
               lp.exitCode() == 0;
    }

    bool DrawImage(const QImage& image, double width, double height) override {
        if (!painter_.isActive()) return false;
        if (width <= 0 || height <= 0 || image.isNull()) return true;
        // Pixel replication: the printer gets the image once with the target rectangle, never an
        // enlarged copy, which at printer resolution could take gigabytes.
        painter_.setRenderHint(QPainter::SmoothPixmapTransform, false);
        // Without it the PDF that goes to the printer holds the grid as JPEG, which smears
        // one-pixel lines.
        painter_.setRenderHint(QPainter::LosslessImageRendering, true);
        painter_.drawImage(QRectF(0, 0, width, height), image, QRectF(image.rect()));
        return true;
    }

    void End() override {
        if (painter_.isActive()) painter_.end();
    }

  private:
    std::unique_ptr<QPrinter> printer_;
    QPainter painter_;
};

} // namespace

MessageAnswer QtPlatform::ShowMessage(const std::string& title, const std::string& text,
                                      MessageButtons buttons) {
    QMessageBox box(Owner());
    box.setWindowTitle(ToQ(title));
    // Texts carry CR LF between lines; Qt breaks lines at LF alone.
    box.setText(ToQ(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    switch (buttons) {
    case MessageButtons::Ok:
        box.setIcon(QMessageBox::Information);
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case MessageButtons::YesNo:
        box.setIcon(QMessageBox::Question);
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case MessageButtons::YesNoCancel:
        box.setIcon(QMessageBox::Question);
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Yes:
        return MessageAnswer::Yes;
    case QMessageBox::No:
        return MessageAnswer::No;
    case QMessageBox::Ok:
        return MessageAnswer::Ok;
    default:
        // Escape or the close box: the answer that changes nothing
        return buttons == MessageButtons::Ok      ? MessageAnswer::Ok
               : buttons == MessageButtons::YesNo ? MessageAnswer::No
                                                  : MessageAnswer::Cancel;
    }
}

std::optional<std::string> QtPlatform::AskText(const std::string& title, const std::string& prompt,
                                               const std::string& initial) {
    bool ok = false;
    const QString text = QInputDialog::getText(Owner(), ToQ(title), ToQ(prompt), QLineEdit::Normal,
                                               ToQ(initial), &ok);
    if (!ok) return std::nullopt;
    return text.toStdString();
}

std::optional<Color> QtPlatform::ChooseColor(Color initial) {
    const QColor chosen = QColorDialog::getColor(ToQColor(initial), Owner());
    if (!chosen.isValid()) return std::nullopt;
    return FromQColor(chosen);
}

// Qt's list holds installed families only, so a face that fontconfig serves under another name
// (Arial Narrow by Liberation Sans Narrow) is preselected as that family. Confirming that same
// family keeps the face as it was asked for, so an untouched choice changes nothing.
std::optional<FontChoice> QtPlatform::ChooseFont(const FontRequest& request) {
    QString family = ToQ(request.Face);
    if (const auto served = FontHandle::Create(request.Face, request.SizePoints, 0)) {
        family = ToQ((*served)->FamilyName());
    }
    QFont font(family, request.SizePoints, request.Weight, request.Italic);
    font.setUnderline(request.Underline);
    font.setStrikeOut(request.StrikeOut);
    FontAndColorDialog dialog(Owner(), font, request.TextColor);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QFont chosen = dialog.SelectedFont();
    FontChoice choice;
    choice.Face = chosen.family().compare(family, Qt::CaseInsensitive) == 0
                      ? request.Face
                      : chosen.family().toStdString();
    choice.SizeTenths = dialog.SelectedSizeTenths();
    choice.TextColor = dialog.SelectedColor();
    choice.Weight = chosen.weight();
    choice.Italic = chosen.italic();
    choice.Underline = chosen.underline();
    choice.StrikeOut = chosen.strikeOut();
    return choice;
}

QWidget* QtPlatform::Owner() const {
    QWidget* active = QApplication::activeWindow();
    if (active != nullptr && active->property(OwnsDialogsProperty).toBool()) return active;
    return parent_;
}

std::optional<SaveFileChoice> QtPlatform::ChooseSaveFile(const SaveFileRequest& request) {
    QFileDialog dialog(Owner(), ToQ(request.Title), ToQ(request.InitialPath));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The name typed here is not the file that gets written (the filter decides its
    // extension), so the caller asks about replacing the final file itself.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    QStringList filters;
    for (const std::string& f : request.Filters) filters << ToQ(f);
    dialog.setNameFilters(filters);
    if (request.InitialFilter >= 0 && request.InitialFilter < filters.size()) {
        dialog.selectNameFilter(filters[request.InitialFilter]);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return SaveFileChoice{dialog.selectedFiles().front().toStdString(),
                          static_cast<int>(filters.indexOf(dialog.selectedNameFilter()))};
}

std::optional<std::string> QtPlatform::AskScaling(const ScalingQuestion& question) {
    ScalingDialog dialog(Owner(), question);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Answer();
}

// The printer the dialog opens on: the one chosen last in this run, else the system's default.
std::optional<PrinterPage> QtPlatform::NextPrinterPage() {
    QPrinterInfo info = lastPrinter_.isEmpty() ? QPrinterInfo::defaultPrinter()
                                               : QPrinterInfo::printerInfo(lastPrinter_);
    if (info.isNull()) info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) return std::nullopt;
    const QPrinter printer(info, QPrinter::HighResolution);
    return PageOf(printer);
}

std::unique_ptr<PrintJob> QtPlatform::ChoosePrinter() {
    // Device pixels of the printer itself, so that a factor of 1 prints one dot per pixel.
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (!lastPrinter_.isEmpty()) printer->setPrinterName(lastPrinter_);
    QPrintDialog dialog(printer.get(), Owner());
    if (dialog.exec() != QDialog::Accepted) return nullptr;
    lastPrinter_ = printer->printerName();
    return MakePrintJob(std::move(printer));
}

std::unique_ptr<PrintJob> MakePrintJob(std::unique_ptr<QPrinter> printer) {
    return std::make_unique<QtPrintJob>(std::move(printer));
}

bool QtPlatform::SetClipboardImage(const QImage& image) {
    QClipboard* clipboard = QApplication::clipboard();
    if (clipboard == nullptr) return false;
    // ARGB32 keeps the alpha channel; Qt offers the image as PNG and as the bitmap formats.
    clipboard->setImage(image.convertToFormat(QImage::Format_ARGB32));
    return true;
}

bool QtPlatform::OpenDocument(const std::string& path) {
    // The viewer starts in the document's folder, so that what the document refers to nearby is
    // found; QDesktopServices would hand it the program's folder instead.
    const QFileInfo document(ToQ(path));
    return QProcess::startDetached(QStringLiteral("xdg-open"), {document.absoluteFilePath()},
                                   document.absolutePath());
}

} // namespace cellweave
