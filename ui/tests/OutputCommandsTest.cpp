// SPDX-License-Identifier: MIT
// Export, clipboard hand-over, printing and help, with every dialog answered from a script.
#include "canvas/RasterImage.h"
#include "testing/ScopedEnv.h"
#include "ui/Application.h"
#include "ui/ImageConvert.h"
#include "ui/PrintScaling.h"
#include "ui/SpinField.h"
#include "ui/tests/AppUnderTest.h"
#include "ui/tests/ScriptedPlatform.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <sys/resource.h>

using namespace cellweave;

Q_DECLARE_METATYPE(std::vector<std::optional<std::string>>)
Q_DECLARE_METATYPE(std::vector<MessageAnswer>)
Q_DECLARE_METATYPE(cellweave::PrinterPage)
Q_DECLARE_METATYPE(cellweave::MessageAnswer)

namespace {

void Type(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

QByteArray Head(const QString& path, int bytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.read(bytes);
}

// "W x H" of the first page's size in points, as pdfinfo reads it.
QString PdfPageSize(const QString& path) {
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {path});
    if (!info.waitForFinished(30000)) return {};
    const QRegularExpression size(QStringLiteral("Page size:\\s+([0-9.]+ x [0-9.]+) pts"));
    const QRegularExpressionMatch match =
        size.match(QString::fromUtf8(info.readAllStandardOutput()));
    return match.hasMatch() ? match.captured(1) : QString();
}

// Every pixel as the file decodes, against the grid; BMP readers do not agree on the alpha of a
// 32-bit BMP without masks, so there only red, green and blue are compared.
bool SamePixels(const QImage& decoded, const RasterImage& grid, bool withAlpha) {
    if (decoded.width() != grid.Width() || decoded.height() != grid.Height()) return false;
    const QImage expected = ToQImage(grid).convertToFormat(QImage::Format_ARGB32);
    const QImage got = decoded.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < got.height(); ++y) {
        for (int x = 0; x < got.width(); ++x) {
            const QRgb a = expected.pixel(x, y);
            const QRgb b = got.pixel(x, y);
            if (withAlpha ? a != b : (a & 0xFFFFFFu) != (b & 0xFFFFFFu)) return false;
        }
    }
    return true;
}

// Keeps RLIMIT_FSIZE low while it lives, so that every file write beyond a few bytes fails
// with EFBIG instead of the signal that would end the test.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit low = old_;
        low.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &low);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }

  private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

// Keeps the process's address space to what it uses now plus the given bytes while it lives.
class AddressSpaceLimit {
  public:
    explicit AddressSpaceLimit(std::int64_t extraBytes) {
        getrlimit(RLIMIT_AS, &old_);
        QFile status(QStringLiteral("/proc/self/status"));
        std::int64_t used = 0;
        if (status.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : status.readAll().split('\n')) {
                if (line.startsWith("VmSize:"))
                    used = line.mid(7).trimmed().split(' ').front().toLongLong() * 1024;
            }
        }
        rlimit low = old_;
        low.rlim_cur = static_cast<rlim_t>(used + extraBytes);
        setrlimit(RLIMIT_AS, &low);
    }
    ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &old_); }
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

  private:
    rlimit old_{};
};

} // namespace

class OutputCommandsTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<AppUnderTest> fixture_;
    ScriptedPlatform* platform_ = nullptr;
    Application* app_ = nullptr;

    AppWindows& W() { return app_->Windows(); }
    QString InFolder(const QString& name) const { return fixture_->Folder.filePath(name); }

    // A small grid, quick to render, with the default transparent background.
    void MakeSmallGrid() {
        Type(W().HexesPerRowSpin->Editor(), "3");
        Type(W().HexesPerColumnSpin->Editor(), "2");
    }

    void DefaultCounts() {
        Type(W().HexesPerRowSpin->Editor(), "10");
        Type(W().HexesPerColumnSpin->Editor(), "10");
    }

    void CheckClipboardQuestion(std::size_t index) {
        QVERIFY(platform_->Messages.size() > index);
        const auto& question = platform_->Messages[index];
        QCOMPARE(question.Title, std::string("Save Image"));
        QCOMPARE(question.Text, std::string("Copy image to Clipboard?"));
        QVERIFY(question.Buttons == MessageButtons::YesNo);
    }

  private slots:
    void init() {
        fixture_ = std::make_unique<AppUnderTest>([](int) {});
        QVERIFY(fixture_->Folder.isValid());
        platform_ = &fixture_->Platform;
        app_ = fixture_->App.get();
        QVERIFY(!app_->Ended());
        MakeSmallGrid();
    }

    void cleanup() {
        fixture_->App.reset();
        QCOMPARE(platform_->Unscripted, 0);
        fixture_.reset();
    }

    void exportWritesTheFormatOfTheChosenFilter_data() {
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::addRow("png, no extension") << 0 << "grid"
                                           << "grid.png";
        QTest::addRow("png, typed .bmp") << 0 << "grid.bmp"
                                         << "grid.png";
        QTest::addRow("png, two dots") << 0 << "grid.old.png"
                                       << "grid.png";
        QTest::addRow("bitmap, typed .png") << 1 << "grid.png"
                                            << "grid.bmp";
        QTest::addRow("svg, typed .png") << 2 << "grid.png"
                                         << "grid.svg";
        QTest::addRow("pdf, no extension") << 3 << "grid"
                                           << "grid.pdf";
        QTest::addRow("tiled map, typed .png") << 4 << "grid.png"
                                               << "grid.tmx";
        QTest::addRow("geojson, typed .png") << 5 << "grid.png"
                                             << "grid.geojson";
        QTest::addRow("geopackage, no extension") << 6 << "grid"
                                                  << "grid.gpkg";
    }

    void exportWritesTheFormatOfTheChosenFilter() {
        QFETCH(int, filter);
        QFETCH(QString, typed);
        QFETCH(QString, written);
        platform_->SaveFileAnswers.push_back(SaveFileChoice{InFolder(typed).toStdString(), filter});
        platform_->MessageAnswers.push_back(MessageAnswer::No);
        W().CreateButton->click();

        QCOMPARE(platform_->SaveFileRequests.size(), std::size_t{1});
        const SaveFileRequest& request = platform_->SaveFileRequests[0];
        QCOMPARE(request.Title, std::string("Save Image"));
        QCOMPARE(request.Filters,
                 (std::vector<std::string>{"png file (*.png)", "bitmap (*.bmp)", "svg file (*.svg)",
                                           "pdf file (*.pdf)", "tiled map (*.tmx)",
                                           "geojson file (*.geojson)", "geopackage (*.gpkg)",
                                           "svg for editing, layers and hexes (*.svg)"}));
        QCOMPARE(request.InitialFilter, 0);
        QCOMPARE(QString::fromStdString(request.InitialPath), QDir::homePath());

        const QString path = InFolder(written);
        // A Tiled map brings its tileset and tile image.
        const QStringList files = filter == 4
                                      ? QStringList{"grid-tile.png", "grid-tile.tsx", written}
                                      : QStringList{written};
        QCOMPARE(QDir(fixture_->Folder.path()).entryList(QDir::Files), files);
        const RasterImage& grid = *app_->Output().GridImage();
        if (filter >= 4) {
            // The grid's hexes as polygons, one feature each of the small grid's 3 x 2.
            if (filter == 4) {
                // A hexagonal map of the 3 x 2 hexes and its tileset beside it.
                const QByteArray map = Head(path, 1 << 20);
                QVERIFY(map.contains("orientation=\"hexagonal\" renderorder=\"right-down\" "
                                     "width=\"3\" height=\"2\""));
                QVERIFY(QFileInfo::exists(InFolder("grid-tile.png")));
                QVERIFY(QFileInfo::exists(InFolder("grid-tile.tsx")));
            } else if (filter == 5) {
                const QByteArray json = Head(path, 1 << 20);
                QCOMPARE(json.count("\"type\": \"Feature\""), qsizetype{6});
            } else {
                QCOMPARE(Head(path, 16), QByteArray("SQLite format 3\0", 16));
            }
        } else if (filter >= 2) {
            // A vector file of the same grid at 96 pixels per inch: its page measures the image's
            // pixels at three quarters of a point each.
            const QByteArray head = Head(path, 4096);
            QCOMPARE(head.left(4), filter == 2 ? QByteArray("<?xm") : QByteArray("%PDF"));
            const QString width = QString::number(grid.Width() * 0.75);
            const QString height = QString::number(grid.Height() * 0.75);
            QVERIFY2(filter == 2 ? head.contains(("width=\"" + width + "pt\"").toLatin1()) &&
                                       head.contains(("height=\"" + height + "pt\"").toLatin1())
                                 : PdfPageSize(path) == width + " x " + height,
                     qPrintable(width + " x " + height));
        } else {
            const bool bitmap = filter == 1;
            QCOMPARE(Head(path, 2), bitmap ? QByteArray("BM") : QByteArray("\x89P"));
            const QImage decoded(path, bitmap ? "BMP" : "PNG");
            QVERIFY(SamePixels(decoded, grid, !bitmap));
        }
        QCOMPARE(W().StatusField->text(), QStringLiteral("Image file saved as: ") + path);
        QCOMPARE(platform_->Messages.size(), std::size_t{1});
        CheckClipboardQuestion(0);
        QVERIFY(platform_->ClipboardImages.empty());
    }

    // The last filter writes the SVG laid out for editing: its groups and a path per hex, the page
    // as the plain SVG's.
    void exportWritesTheSvgForEditing() {
        platform_->SaveFileAnswers.push_back(SaveFileChoice{InFolder("grid.png").toStdString(), 7});
        platform_->MessageAnswers.push_back(MessageAnswer::No);
        W().CreateButton->click();
        const QString path = InFolder("grid.svg");
        QCOMPARE(QDir(fixture_->Folder.path()).entryList(QDir::Files), QStringList{"grid.svg"});
        const QByteArray svg = Head(path, 1 << 20);
        const RasterImage& grid = *app_->Output().GridImage();
        QVERIFY(
            svg.contains(("width=\"" + QString::number(grid.Width() * 0.75) + "pt\"").toLatin1()));
        for (const char* id : {"id=\"lines\"", "id=\"hexes\"", "id=\"labels\"", "id=\"hex-0101\"",
                               "id=\"hex-0302\""})
            QVERIFY2(svg.contains(id), id);
        QCOMPARE(svg.count("<path id=\"hex-"), qsizetype{6});
        QCOMPARE(W().StatusField->text(), QStringLiteral("Image file saved as: ") + path);
    }

    // A grid whose pixels would take more than the memory budget is not drawn whole: Save Image
    // draws and saves it band by band, with the pixels of the whole rendering, and the clipboard,
    // which needs it whole, says it is too large.
    void gridLargerThanTheBudgetIsSavedInBands() {
        Type(W().HexesPerRowSpin->Editor(), "40");
        Type(W().HexesPerColumnSpin->Editor(), "30");
        app_->Output().SetMemoryBudget(2 << 20); // the work image takes about 10 MB
        platform_->SaveFileAnswers.push_back(SaveFileChoice{InFolder("big").toStdString(), 0});
        platform_->MessageAnswers.push_back(MessageAnswer::Yes);
        W().CreateButton->click();
        QVERIFY(app_->Output().GridImage() == nullptr);
        const QString path = InFolder("big.png");
        QCOMPARE(W().StatusField->text(), QStringLiteral("Image file saved as: ") + path);
        QCOMPARE(platform_->Messages.size(), std::size_t{2});
        CheckClipboardQuestion(0);
        QCOMPARE(platform_->Messages[1].Title, std::string("Error"));
        QCOMPARE(platform_->Messages[1].Text, std::string("Image is too large!"));
        QVERIFY(platform_->ClipboardImages.empty());

        // With room for it, the same grid drawn whole.
        app_->Output().SetMemoryBudget(0);
        platform_->SaveFileAnswers.push_back(std::nullopt);
        platform_->MessageAnswers.push_back(MessageAnswer::No);
        W().CreateButton->click();
        QVERIFY(app_->Output().GridImage() != nullptr);
        QVERIFY(SamePixels(QImage(path, "PNG"), *app_->Output().GridImage(), true));
    }

    // The largest grid the controls allow (937 Gpx) is refused before any chooser opens or any
    // drawing starts; the 1000 x 1000 grid of side 44 (5 Gpx) is within the limit.
    void gridAboveThePixelLimitIsRefusedAtOnce() {
        Type(W().HexSideSpin->Editor(), "600");
        Type(W().HexesPerRowSpin->Editor(), "1000");
        Type(W().HexesPerColumnSpin->Editor(), "1000");
        QElapsedTimer clock;
        clock.start();
        W().CreateButton->click();
        QVERIFY(clock.elapsed() < 5000);
        QCOMPARE(platform_->Messages.size(), std::size_t{1});
        QCOMPARE(platform_->Messages[0].Title, std::string("Error"));
        const std::string& text = platform_->Messages[0].Text;
        QVERIFY2(text.starts_with("Image is too large!\r\n900301 x 1040521 pixels"), text.c_str());
        QVERIFY2(text.find("--max-pixels none") != std::string::npos, text.c_str());
        QVERIFY(app_->Output().GridImage() == nullptr);
    }

    // The overwrite question names the file that will be written, after the filter has set its
    // extension; No goes back to the chooser, whose second answer here is a cancel.
    void overwriteQuestionIsAboutTheFileWritten_data() {
        QTest::addColumn<QString>("existing");
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("askedAbout"); // empty: no question
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("written"); // empty: nothing written
        QTest::addRow("typed without extension, Yes") << "grid.png" << 0 << "grid"
                                                      << "grid.png" << true << "grid.png";
        QTest::addRow("typed without extension, No") << "grid.png" << 0 << "grid"
                                                     << "grid.png" << false << "";
        QTest::addRow("existing png under the bitmap filter") << "other.png" << 1 << "other.png"
                                                              << "" << true << "other.bmp";
        QTest::addRow("existing bmp typed as png, Yes") << "other.bmp" << 1 << "other.png"
                                                        << "other.bmp" << true << "other.bmp";
    }

    void overwriteQuestionIsAboutTheFileWritten() {
        QFETCH(QString, existing);
        QFETCH(int, filter);
        QFETCH(QString, typed);
        QFETCH(QString, askedAbout);
        QFETCH(bool, yes);
        QFETCH(QString, written);
        {
            QFile old(InFolder(existing));
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old contents");
        }
        platform_->SaveFileAnswers.push_back(SaveFileChoice{InFolder(typed).toStdString(), filter});
        if (!askedAbout.isEmpty()) {
            platform_->MessageAnswers.push_back(yes ? MessageAnswer::Yes : MessageAnswer::No);
            if (!yes) platform_->SaveFileAnswers.push_back(std::nullopt);
        }
        platform_->MessageAnswers.push_back(MessageAnswer::No); // the clipboard question
        W().CreateButton->click();

        const std::size_t questions = askedAbout.isEmpty() ? 0 : 1;
        QCOMPARE(platform_->Messages.size(), questions + 1);
        if (questions == 1) {
            QCOMPARE(platform_->Messages[0].Title, std::string("Save Image"));
            QCOMPARE(platform_->Messages[0].Text,
                     askedAbout.toStdString() + " already exists.\r\nDo you want to replace it?");
            QVERIFY(platform_->Messages[0].Buttons == MessageButtons::YesNo);
        }
        CheckClipboardQuestion(questions);
        QCOMPARE(platform_->SaveFileRequests.size(), std::size_t(yes ? 1 : 2));
        for (const QString& name : QDir(fixture_->Folder.path()).entryList(QDir::Files)) {
            const bool old = Head(InFolder(name), 100) == QByteArray("old contents");
            QVERIFY2(old == (name != written), qPrintable(name));
        }
        if (!written.isEmpty()) {
            QCOMPARE(W().StatusField->text(),
                     QStringLiteral("Image file saved as: ") + InFolder(written));
        }
    }

    void cancelledExportStillOffersTheClipboard() {
        platform_->SaveFileAnswers.push_back(std::nullopt);
        platform_->MessageAnswers.push_back(MessageAnswer::Yes);
        W().CreateButton->click();
        // the size text of the rendering is the status; the cancelled save leaves it
        QVERIFY(W().StatusField->text().startsWith(QStringLiteral("Image size")));
        QVERIFY(QDir(fixture_->Folder.path()).entryList(QDir::Files).isEmpty());
        QCOMPARE(platform_->Messages.size(), std::size_t{1});
        CheckClipboardQuestion(0);

        // the clipboard gets the grid with its alpha: the background is transparent
        QCOMPARE(platform_->ClipboardImages.size(), std::size_t{1});
        const QImage copied = platform_->ClipboardImages[0];
        QVERIFY(copied.hasAlphaChannel());
        QVERIFY(SamePixels(copied, *app_->Output().GridImage(), true));
        QCOMPARE(qAlpha(copied.pixel(0, 0)), 0);
    }

    void failedExportShowsTheReasonAndKeepsTheOldFile_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("limitFileSize");
        QTest::addColumn<QString>("reason");
        QTest::addRow("folder is a file") << "afile/grid" << false << "Not a directory";
        QTest::addRow("file size limit") << "grid" << true << "File too large";
    }

    void failedExportShowsTheReasonAndKeepsTheOldFile() {
        QFETCH(QString, typed);
        QFETCH(bool, limitFileSize);
        QFETCH(QString, reason);
        for (const char* name : {"afile", "grid.png"}) {
            QFile old(InFolder(name));
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old contents");
        }
        const QString path = InFolder(typed + ".png");
        // replacing the old grid.png is confirmed; the write then fails
        const std::size_t replace = QFileInfo::exists(path) ? 1 : 0;
        platform_->SaveFileAnswers.push_back(SaveFileChoice{InFolder(typed).toStdString(), 0});
        if (replace == 1) platform_->MessageAnswers.push_back(MessageAnswer::Yes);
        platform_->MessageAnswers.push_back(MessageAnswer::No);
        {
            std::unique_ptr<FileSizeLimit> limit;
            if (limitFileSize) limit = std::make_unique<FileSizeLimit>(64);
            W().CreateButton->click();
        }
        QCOMPARE(platform_->Messages.size(), 2 + replace);
        const auto& error = platform_->Messages[replace];
        QCOMPARE(error.Title, std::string("Error"));
        QVERIFY(error.Buttons == MessageButtons::Ok);
        const QString text = QString::fromStdString(error.Text);
        QVERIFY2(text.contains(path) && text.contains(reason), qPrintable(text));
        CheckClipboardQuestion(1 + replace);
        QVERIFY(W().StatusField->text().startsWith(QStringLiteral("Image size")));
        QCOMPARE(Head(InFolder("grid.png"), 100), QByteArray("old contents"));
        QCOMPARE(QDir(fixture_->Folder.path()).entryList(QDir::Files),
                 (QStringList{"afile", "grid.png"}));
    }

    // Each row is one Print: the answers typed into the input box (nothing: cancelled), the
    // answers to the error question, the presets the box showed, and the outcome.
    void printReadsTheFactorAsTheTableSays_data() {
        using Answers = std::vector<std::optional<std::string>>;
        using Questions = std::vector<MessageAnswer>;
        QTest::addColumn<Answers>("answers");
        QTest::addColumn<Questions>("questions");
        QTest::addColumn<int>("asked");
        QTest::addColumn<bool>("printed");
        QTest::addColumn<float>("scale");
        const auto Yes = MessageAnswer::Yes;
        const auto No = MessageAnswer::No;
        const auto Cancel = MessageAnswer::Cancel;
        QTest::addRow("2.5") << Answers{"2.5"} << Questions{} << 1 << true << 2.5f;
        QTest::addRow("0, No") << Answers{"0"} << Questions{No} << 1 << false << 6.0f;
        QTest::addRow("-1, Cancel") << Answers{"-1"} << Questions{Cancel} << 1 << false << 6.0f;
        QTest::addRow("abc, Yes, 3") << Answers{"abc", "3"} << Questions{Yes} << 2 << true << 3.0f;
        QTest::addRow("empty, No") << Answers{""} << Questions{No} << 1 << false << 6.0f;
        QTest::addRow("cancelled, Yes, cancelled, No")
            << Answers{std::nullopt, std::nullopt} << Questions{Yes, No} << 2 << false << 6.0f;
        QTest::addRow("1.5x") << Answers{"1.5x"} << Questions{} << 1 << true << 1.5f;
        QTest::addRow("3,5") << Answers{"3,5"} << Questions{} << 1 << true << 3.0f;
        QTest::addRow("inf, nan, No")
            << Answers{"inf", "nan"} << Questions{Yes, No} << 2 << false << 6.0f;
    }

    void printReadsTheFactorAsTheTableSays() {
        QFETCH(std::vector<std::optional<std::string>>, answers);
        QFETCH(std::vector<MessageAnswer>, questions);
        QFETCH(int, asked);
        QFETCH(bool, printed);
        QFETCH(float, scale);
        for (const auto& a : answers) platform_->TextAnswers.push_back(a);
        for (MessageAnswer q : questions) platform_->MessageAnswers.push_back(q);
        if (printed) platform_->PrinterAnswers.push_back(true);
        W().PrintButton->click();

        QCOMPARE(platform_->TextRequests.size(), std::size_t(asked));
        for (const auto& request : platform_->TextRequests) {
            QCOMPARE(request.Title, std::string("Scaling"));
            QCOMPARE(request.Prompt,
                     std::string("Enter scaling factor to increase image size by: "));
            QCOMPARE(request.Initial, std::string("6.00"));
        }
        QCOMPARE(platform_->Messages.size(), questions.size());
        for (const auto& message : platform_->Messages) {
            QCOMPARE(message.Title, std::string("Error"));
            QCOMPARE(message.Text, std::string("Incorrect scaling factor; try again?"));
            QVERIFY(message.Buttons == MessageButtons::YesNoCancel);
        }
        QCOMPARE(app_->Output().PrintScale(), scale);
        QCOMPARE(platform_->Printing.Steps.empty(), !printed);
        if (printed) {
            const RasterImage& grid = *app_->Output().GridImage();
            const auto size = [&](int pixels) {
                return std::to_string(PrintedSize(pixels, scale));
            };
            const std::string draw = "draw " + std::to_string(grid.Width()) + "x" +
                                     std::to_string(grid.Height()) + " at " + size(grid.Width()) +
                                     "x" + size(grid.Height());
            QCOMPARE(platform_->Printing.Steps,
                     (std::vector<std::string>{"dialog", "begin Hex Grid", draw, "end"}));
        }
    }

    void printPresetsTheLastAcceptedFactor() {
        platform_->TextAnswers = {std::string("2.5"), std::string("0")};
        platform_->PrinterAnswers = {false};
        platform_->MessageAnswers = {MessageAnswer::No};
        W().PrintButton->click();
        // the print dialog was cancelled, the factor stays
        QCOMPARE(platform_->Printing.Steps, std::vector<std::string>{"dialog"});
        QCOMPARE(app_->Output().PrintScale(), 2.5f);
        W().PrintButton->click();
        QCOMPARE(platform_->TextRequests.size(), std::size_t{2});
        QCOMPARE(platform_->TextRequests[0].Initial, std::string("6.00"));
        QCOMPARE(platform_->TextRequests[1].Initial, std::string("2.50"));
        QCOMPARE(app_->Output().PrintScale(), 2.5f);
    }

    // A 101-pixel-wide grid at 2.5 is 252 printer pixels wide (252.5 to even); the page gets a
    // fresh rendering of the settings as they are now, opaque.
    void printDrawsAFreshGridEnlarged() {
        Type(W().HexSideSpin->Editor(), "8");
        Type(W().HexesPerRowSpin->Editor(), "8");
        W().NumberingCheck->setChecked(false);
        platform_->TextAnswers = {std::string("2.5")};
        platform_->PrinterAnswers = {true};
        W().PrintButton->click();
        const RasterImage& grid = *app_->Output().GridImage();
        QCOMPARE(grid.Width(), 101);
        const std::string height = std::to_string(PrintedSize(grid.Height(), 2.5f));
        QCOMPARE(platform_->Printing.Steps,
                 (std::vector<std::string>{
                     "dialog", "begin Hex Grid",
                     "draw 101x" + std::to_string(grid.Height()) + " at 252x" + height, "end"}));
        const QImage& drawn = platform_->Printing.Drawn;
        QVERIFY(!drawn.hasAlphaChannel());
        QCOMPARE(drawn.size(), QSize(grid.Width(), grid.Height()));
        // Paper shows through where the grid is transparent: the default background prints
        // white, the lines black, the smoothing tint (black at alpha 64) as light grey.
        QCOMPARE(drawn.pixel(0, 0), qRgb(255, 255, 255));
        int opaque = 0, clear = 0, partly = 0;
        for (int y = 0; y < grid.Height(); ++y) {
            for (int x = 0; x < grid.Width(); ++x) {
                const Color c = grid.Row(y)[x];
                const unsigned a = AlphaOf(c);
                const auto paper = [a](unsigned v) {
                    return static_cast<int>((v * a + 255 * (255 - a) + 127) / 255);
                };
                opaque += a == 255;
                clear += a == 0;
                partly += a != 0 && a != 255;
                QCOMPARE(drawn.pixel(x, y),
                         qRgb(paper(RedOf(c)), paper(GreenOf(c)), paper(BlueOf(c))));
            }
        }
        QVERIFY(opaque > 0 && clear > 0 && partly > 0);
    }

    // Only the part of the grid that lands on the page is copied and drawn, at the block size
    // of the whole grid; a factor in the thousands makes one pixel cover the page.
    void printDrawsWhatLandsOnThePage_data() {
        QTest::addColumn<QString>("factor");
        QTest::addColumn<QString>("draw");
        QTest::addRow("fits") << "2"
                              << "draw %1x%2 at %3x%4";
        QTest::addRow("8000") << "8000"
                              << "draw 1x1 at 4960x7015";
        QTest::addRow("1e30") << "1000000000000000000000000000000"
                              << "draw 1x1 at 4960x7015";
    }

    void printDrawsWhatLandsOnThePage() {
        QFETCH(QString, factor);
        QFETCH(QString, draw);
        platform_->TextAnswers = {factor.toStdString()};
        platform_->PrinterAnswers = {true};
        W().PrintButton->click();
        const RasterImage& grid = *app_->Output().GridImage();
        if (draw.contains('%')) {
            draw = draw.arg(grid.Width())
                       .arg(grid.Height())
                       .arg(grid.Width() * 2)
                       .arg(grid.Height() * 2);
        }
        QCOMPARE(platform_->Printing.Steps,
                 (std::vector<std::string>{"dialog", "begin Hex Grid", draw.toStdString(), "end"}));
        QVERIFY(platform_->Messages.empty());
    }

    // A grid whose copy for the printer cannot be allocated: "Printer not ready!", the job is
    // ended, and the program goes on.
    void printWithoutMemoryForTheCopy() {
        Type(W().HexesPerRowSpin->Editor(), "100");
        Type(W().HexesPerColumnSpin->Editor(), "100");
        platform_->Printing.Page.PrintableWidth = platform_->Printing.Page.PrintableHeight = 100000;
        platform_->TextAnswers = {std::string("1")};
        platform_->PrinterAnswers = {true};
        {
            // room for the rendering's work image, not for a second image of that size; nor for
            // the stacks and heaps of a drawing thread per CPU of a large machine
            const test::ScopedEnv twoThreads("CELLWEAVE_THREADS", "2");
            const AddressSpaceLimit limit(std::int64_t{7000} * 7800 * 4 + (64 << 20));
            W().PrintButton->click();
        }
        QVERIFY(app_->Output().GridImage() != nullptr);
        QCOMPARE(platform_->Printing.Steps,
                 (std::vector<std::string>{"dialog", "begin Hex Grid", "end"}));
        QCOMPARE(platform_->Messages.size(), std::size_t{1});
        QCOMPARE(platform_->Messages[0].Title, std::string("Error"));
        QCOMPARE(platform_->Messages[0].Text, std::string("Printer not ready!"));
        QVERIFY(!app_->Ended());
    }

    // The clipboard's copy of a grid the machine cannot hold twice is not made: the clipboard
    // keeps what it had and the program goes on.
    void clipboardCopyWithoutMemoryForIt() {
        Type(W().HexesPerRowSpin->Editor(), "100");
        Type(W().HexesPerColumnSpin->Editor(), "100");
        platform_->SaveFileAnswers.push_back(std::nullopt);
        platform_->MessageAnswers.push_back(MessageAnswer::Yes); // copy to the clipboard
        {
            // room for the rendering's work image, not for a second image of that size; nor for
            // the stacks and heaps of a drawing thread per CPU of a large machine
            const test::ScopedEnv twoThreads("CELLWEAVE_THREADS", "2");
            const AddressSpaceLimit limit(std::int64_t{7000} * 7800 * 4 + (64 << 20));
            W().CreateButton->click();
        }
        QVERIFY(app_->Output().GridImage() != nullptr);
        CheckClipboardQuestion(0);
        QVERIFY(platform_->ClipboardImages.empty());
        QVERIFY(!app_->Ended());
    }

    void printerNotReady_data() {
        QTest::addColumn<bool>("beginWorks");
        QTest::addColumn<QStringList>("steps");
        QTest::addRow("job cannot start") << false << QStringList{"dialog", "begin Hex Grid"};
        QTest::addRow("page cannot be drawn on")
            << true << QStringList{"dialog", "begin Hex Grid", "draw", "end"};
    }

    void printerNotReady() {
        QFETCH(bool, beginWorks);
        QFETCH(QStringList, steps);
        platform_->TextAnswers = {std::string("1")};
        platform_->PrinterAnswers = {true};
        platform_->Printing.BeginWorks = beginWorks;
        platform_->Printing.DrawWorks = false;
        W().PrintButton->click();
        QStringList got;
        for (const auto& step : platform_->Printing.Steps)
            got << QString::fromStdString(step).section(' ', 0, step.starts_with("begin") ? 2 : 0);
        QCOMPARE(got, steps);
        QCOMPARE(platform_->Messages.size(), std::size_t{1});
        QCOMPARE(platform_->Messages[0].Title, std::string("Error"));
        QCOMPARE(platform_->Messages[0].Text, std::string("Printer not ready!"));
        QVERIFY(platform_->Messages[0].Buttons == MessageButtons::Ok);
    }

    // The line beneath the scaling question, for the preset and for the answer, on the printer
    // the dialog will open on. The default grid of 10 x 10 is 683 x 799 pixels with hexes 76
    // across flats; at 6.00 on a 1200 dpi printer a hex is 76 x 6 / 1200 x 25.4 = 9.65 mm, the
    // grid 4098 x 4794 dots = 86.7 x 101.5 mm. A 10 mm hex at 600 dpi takes 10 / 25.4 x 600 / 76
    // = 3.1082 dots per pixel, and the grid 2123 x 2483 dots = 89.9 x 105.1 mm.
    void printStatesThePrintedSize_data() {
        QTest::addColumn<bool>("printer");
        QTest::addColumn<PrinterPage>("page");
        QTest::addColumn<QString>("answer"); // "10 mm": given in the hex size field
        QTest::addColumn<QString>("presetStatement");
        QTest::addColumn<QString>("answerStatement");
        QTest::addColumn<float>("scale");
        const PrinterPage pdf{"A4", 210, 297, 0, 1200, 9921, 14031};
        const PrinterPage a4{"A4", 210, 297, 0, 600, 4960, 7015};
        const PrinterPage letter{"Letter", 215.9, 279.4, 6.35, 300, 2400, 3150};
        QTest::addRow("the preset at 1200 dpi")
            << true << pdf << "6"
            << "hexes 9.7 mm across, grid 87 × 101 mm on A4"
            << "hexes 9.7 mm across, grid 87 × 101 mm on A4" << 6.0f;
        QTest::addRow("hexes of 10 mm at 600 dpi")
            << true << a4 << "10 mm"
            << "hexes 19.3 mm across, grid 173 × 203 mm on A4"
            << "hexes 10.0 mm across, grid 90 × 105 mm on A4" << 3.1082f;
        // 683 x 7 = 4781 dots of the 2400 the page prints: 404.8 mm
        QTest::addRow("larger than the page")
            << true << letter << "7"
            << "hexes 38.6 mm across, grid 347 × 406 mm, larger than the 203 × 267 mm Letter "
               "prints on"
            << "hexes 45.0 mm across, grid 405 × 474 mm, larger than the 203 × 267 mm Letter "
               "prints on"
            << 7.0f;
        QTest::addRow("no printer") << false << a4 << "2.5"
                                    << ""
                                    << "" << 2.5f;
    }

    void printStatesThePrintedSize() {
        QFETCH(bool, printer);
        QFETCH(PrinterPage, page);
        QFETCH(QString, answer);
        QFETCH(QString, presetStatement);
        QFETCH(QString, answerStatement);
        QFETCH(float, scale);
        DefaultCounts();
        platform_->NextPage = printer ? std::optional(page) : std::nullopt;
        if (answer.endsWith(" mm"))
            platform_->HexSizeAnswers.push_back(answer.chopped(3).toDouble());
        else
            platform_->TextAnswers.push_back(answer.toStdString());
        platform_->PrinterAnswers.push_back(false);
        W().PrintButton->click();
        QCOMPARE(platform_->TextRequests.size(), std::size_t{1});
        const auto& asked = platform_->TextRequests[0];
        QCOMPARE(asked.Prompt, std::string("Enter scaling factor to increase image size by: "));
        QCOMPARE(asked.OffersHexSize, printer);
        QCOMPARE(QString::fromStdString(asked.InitialStatement), presetStatement);
        QCOMPARE(QString::fromStdString(asked.AnswerStatement), answerStatement);
        QCOMPARE(app_->Output().PrintScale(), scale);
    }

    // A factor that makes the grid larger than the page offers the poster: Yes hands the
    // printer the export's poster PDF, of the pages the question names; No prints the one page,
    // cut off; Cancel prints nothing.
    void printOffersThePosterForAGridLargerThanThePage_data() {
        QTest::addColumn<MessageAnswer>("choice");
        QTest::addColumn<QStringList>("steps");
        QTest::addRow("Yes") << MessageAnswer::Yes << QStringList{"dialog", "document Hex Grid"};
        QTest::addRow("No") << MessageAnswer::No
                            << QStringList{"dialog", "begin Hex Grid", "draw", "end"};
        QTest::addRow("Cancel") << MessageAnswer::Cancel << QStringList{"dialog"};
    }

    void printOffersThePosterForAGridLargerThanThePage() {
        QFETCH(MessageAnswer, choice);
        QFETCH(QStringList, steps);
        DefaultCounts();
        platform_->HexSizeAnswers = {30}; // the grid 270 mm wide
        platform_->PrinterAnswers = {true};
        platform_->MessageAnswers = {choice};
        W().PrintButton->click();
        QStringList got;
        for (const auto& step : platform_->Printing.Steps)
            got << QString::fromStdString(step).section(' ', 0, step.starts_with("draw") ? 0 : 2);
        QCOMPARE(got, steps);
        QCOMPARE(platform_->Messages.size(), std::size_t{1});
        const QString question = QString::fromStdString(platform_->Messages[0].Text);
        QCOMPARE(platform_->Messages[0].Title, std::string("Print"));
        QVERIFY2(question.startsWith("At this factor the hexes 30.0 mm across, grid 270 × "),
                 qPrintable(question));
        const QRegularExpressionMatch pages =
            QRegularExpression(R"(a poster of (\d+) pages of A4)").match(question);
        QVERIFY2(pages.hasMatch(), qPrintable(question));
        if (choice != MessageAnswer::Yes) return;

        // The document is the poster: as many pages as the question said, each an A4 sheet.
        QTemporaryDir folder;
        const QString pdf = folder.filePath("poster.pdf");
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(platform_->Printing.Document);
        file.close();
        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {pdf});
        QVERIFY(info.waitForFinished(30000));
        const QString text = QString::fromUtf8(info.readAllStandardOutput());
        QVERIFY2(text.contains(QRegularExpression("Pages: +" + pages.captured(1) + "\n")),
                 qPrintable(text));
        QCOMPARE(PdfPageSize(pdf), QStringLiteral("595.276 x 841.89"));
        QVERIFY(W().StatusField->text().contains("poster"));
    }

    // A grid too large for memory is printed from bands, as it is saved: the page gets the same
    // pixels as from the whole rendering.
    void printOfAGridLargerThanMemoryDrawsTheSamePage() {
        Type(W().HexSideSpin->Editor(), "8");
        Type(W().HexesPerRowSpin->Editor(), "30");
        Type(W().HexesPerColumnSpin->Editor(), "40");
        platform_->TextAnswers = {std::string("1"), std::string("1")};
        platform_->PrinterAnswers = {true, true};
        W().PrintButton->click();
        const QImage whole = platform_->Printing.Drawn;
        const RasterImage* rendered = app_->Output().GridImage();
        QVERIFY(rendered != nullptr);
        app_->Output().SetMemoryBudget(64 << 10);
        W().PrintButton->click();
        // not rendered again: the grid of the first Print is still the one held
        QCOMPARE(app_->Output().GridImage(), rendered);
        QCOMPARE(platform_->Printing.Drawn.size(), QSize(rendered->Width(), rendered->Height()));
        QVERIFY(platform_->Printing.Drawn == whole);
        QCOMPARE(platform_->Printing.Steps.size(), std::size_t{8});
        QVERIFY(platform_->Messages.empty());
    }

    // Where Help looks, in order; a missing document does nothing visible.
    void helpFindsTheDocument_data() {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("opened");
        const QString work = "work/Help/Help.pdf";
        const QString installed = "prefix/share/cellweave/Help/Help.pdf";
        const QString built = "prefix/Help/Help.pdf";
        QTest::addRow("working folder first") << QStringList{work, installed, built} << work;
        QTest::addRow("installed") << QStringList{installed, built} << installed;
        QTest::addRow("build tree") << QStringList{built} << built;
        QTest::addRow("none") << QStringList{} << QString();
    }

    void helpFindsTheDocument() {
        QFETCH(QStringList, present);
        QFETCH(QString, opened);
        QDir root(fixture_->Folder.path());
        QVERIFY(root.mkpath("work") && root.mkpath("prefix/bin"));
        for (const QString& file : present) {
            QVERIFY(root.mkpath(QFileInfo(file).path()));
            QFile pdf(root.filePath(file));
            QVERIFY(pdf.open(QIODevice::WriteOnly));
        }
        QDir::setCurrent(root.filePath("work"));
        app_->SetProgramFolder(root.filePath("prefix/bin").toStdString());
        W().HelpButton->click();
        if (opened.isEmpty()) {
            QVERIFY(platform_->OpenedDocuments.empty());
        } else {
            QCOMPARE(platform_->OpenedDocuments.size(), std::size_t{1});
            QCOMPARE(QString::fromStdString(platform_->OpenedDocuments[0]), root.filePath(opened));
        }
        QVERIFY(platform_->Messages.empty());
    }
};

QTEST_MAIN(OutputCommandsTest)
#include "OutputCommandsTest.moc"
