// SPDX-License-Identifier: MIT
// Print on a real printer: the program's own dialogs answered by a timer, the page read back
// from the PDF that the CUPS PDF printer writes. PrintTest.sh sets the printer up and names the
// folder the PDFs appear in (CELLWEAVE_PDF_FOLDER).
#include "canvas/RasterImage.h"
#include "export/PaperImage.h"
#include "render/HexLayout.h"
#include "settings/SettingsFile.h"
#include "ui/Application.h"
#include "ui/ImageConvert.h"
#include "ui/PrintScaling.h"
#include "ui/QtPlatform.h"
#include "ui/tests/PdfImages.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace cellweave;

namespace {

// A PDF the printer wrote since `started` that was not there before the job (`earlier`).
bool FindNewPdf(const QString& folder, const QDateTime& started, const QStringList& earlier,
                QFileInfo& pdf) {
    for (const QFileInfo& f : QDir(folder).entryInfoList({"*.pdf"}, QDir::Files, QDir::Time)) {
        if (f.lastModified() >= started && f.size() > 0 && !earlier.contains(f.fileName())) {
            pdf = f;
            return true;
        }
    }
    return false;
}

bool Dark(QRgb c) {
    return qGray(c) < 128;
}

// The program started in a scratch folder of its own with a 6 x 4 grid of side 20 loaded (the
// settings changed by `adjust` first), on Qt's own dialogs; Ready once all of that worked.
struct ProgramWithGrid {
    explicit ProgramWithGrid(const std::function<void(GridSettings&)>& adjust = {}) {
        QDir::setCurrent(Folder.path());
        Settings.HexSide = 20;
        Settings.HexesPerRow = 6;
        Settings.HexesPerColumn = 4;
        if (adjust) adjust(Settings);
        if (!SaveSettingsFile(*DefaultSettingsPath(), MakeSettingsFile(Settings))) return;
        App.Start();
        if (App.Ended()) return;
        Platform.SetParent(App.Windows().MainWindow);
        App.Windows().LoadButton->click();
        Ready = true;
    }
    QTemporaryDir Folder;
    GridSettings Settings = DefaultSettings;
    QtPlatform Platform;
    Application App{Platform, [](int) {}};
    bool Ready = false;
};

} // namespace

class PrintTest : public QObject {
    Q_OBJECT

  private slots:
    // A white background and the default transparent one, which prints as paper; no numbers.
    void gridIsPrintedEnlargedOnOnePage_data() {
        QTest::addColumn<Color>("background");
        QTest::addColumn<QString>("factor");
        QTest::addRow("white background, 2.5") << MakeColor(255, 255, 255) << "2.5";
        QTest::addRow("transparent background, 2.5") << Transparent << "2.5";
        // one pixel of the grid covers the page
        QTest::addRow("blue background, 8000") << MakeColor(0, 0, 255) << "8000";
    }

    void gridIsPrintedEnlargedOnOnePage() {
        QFETCH(Color, background);
        QFETCH(QString, factor);
        const QString pdfFolder = qEnvironmentVariable("CELLWEAVE_PDF_FOLDER");
        QVERIFY2(!pdfFolder.isEmpty(), "run through PrintTest.sh");
        ProgramWithGrid program([&](GridSettings& s) {
            s.LineThickness = 2;
            s.Numbering = false;
            s.ColorAt(ColorIndex::Background) = background;
        });
        QVERIFY(program.Ready);
        Application& app = program.App;
        const QTemporaryDir& folder = program.Folder;

        // Answers the input box with the factor and confirms the print dialog on the default
        // printer; anything else, or a dialog still open at the deadline, is closed and noted.
        QStringList seen;
        QElapsedTimer clock;
        clock.start();
        QTimer driver;
        driver.setInterval(10);
        connect(&driver, &QTimer::timeout, this, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr) return;
            if (auto* input = modal->findChild<QLineEdit*>("factor")) {
                seen << "input " + modal->windowTitle() + " " + input->text();
                input->setText(factor);
                static_cast<QDialog*>(modal)->accept();
            } else if (auto* print = qobject_cast<QPrintDialog*>(modal)) {
                seen << "print dialog";
                static_cast<QDialog*>(print)->accept();
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                seen << "message " + box->text();
                box->reject();
            } else if (clock.elapsed() > 20000) {
                seen << "stuck " + modal->windowTitle();
                static_cast<QDialog*>(modal)->reject();
            }
        });
        driver.start();
        const QDateTime started = QDateTime::currentDateTime().addSecs(-1);
        // the PDF of an earlier job may still be arriving
        const QStringList earlier = QDir(pdfFolder).entryList({"*.pdf"}, QDir::Files);
        app.Windows().PrintButton->click();
        driver.stop();
        QCOMPARE(seen, (QStringList{"input Scaling 6.00", "print dialog"}));
        QCOMPARE(app.Output().PrintScale(), factor.toFloat());

        // The PDF appears when CUPS has passed the job on.
        QFileInfo pdf;
        QTRY_VERIFY_WITH_TIMEOUT(FindNewPdf(pdfFolder, started, earlier, pdf), 30000);
        QTest::qWait(500); // let the writer finish the file

        QProcess pdfinfo;
        pdfinfo.start("pdfinfo", {pdf.absoluteFilePath()});
        QVERIFY(pdfinfo.waitForFinished(30000));
        const QString info = QString::fromUtf8(pdfinfo.readAllStandardOutput());
        QVERIFY2(info.contains(QRegularExpression("Pages: +1\n")), qPrintable(info));
        // the job's name, which cups-pdf writes in parentheses
        QVERIFY2(info.contains(QRegularExpression(R"(Title: +\(?Hex Grid\)?\n)")),
                 qPrintable(info));

        // That the job leaves the program losslessly is checked on the PDF Qt itself writes, with
        // a picture Qt would otherwise store as JPEG (QtPlatformTest): a check of this page's
        // images passed with the lossless hint taken out.

        if (factor == "8000") {
            // the grid's top-left pixel, blue, fills the page from its top-left corner
            QProcess whole;
            const QString prefix = folder.filePath("whole");
            whole.start("pdftoppm",
                        {"-r", "20", "-png", "-singlefile", pdf.absoluteFilePath(), prefix});
            QVERIFY(whole.waitForFinished(30000));
            const QImage shown(prefix + ".png");
            QVERIFY(!shown.isNull());
            // inside the page's margins
            const QPoint middle(shown.width() / 2, shown.height() / 2);
            QCOMPARE(QColor(shown.pixel(middle)).blue() > 200 &&
                         QColor(shown.pixel(middle)).red() < 60,
                     true);
            return;
        }

        // The top-left of the page at the printer's own resolution: one page pixel per printer
        // pixel.
        QPrinter printer(QPrinter::HighResolution);
        const int dpi = printer.resolution();
        QProcess pdftoppm;
        const QString pagePrefix = folder.filePath("page");
        pdftoppm.start("pdftoppm",
                       {"-r", QString::number(dpi), "-x", "0", "-y", "0", "-W", "1500", "-H",
                        "1500", "-png", "-singlefile", pdf.absoluteFilePath(), pagePrefix});
        QVERIFY(pdftoppm.waitForFinished(30000));
        QCOMPARE(pdftoppm.exitCode(), 0);
        const QImage page(pagePrefix + ".png");
        QVERIFY(!page.isNull());

        // The dark pixels' bounding box is the grid, enlarged by the factor.
        QRect box;
        for (int y = 0; y < page.height(); ++y) {
            for (int x = 0; x < page.width(); ++x) {
                if (Dark(page.pixel(x, y))) box |= QRect(x, y, 1, 1);
            }
        }
        const RasterImage& grid = *app.Output().GridImage();
        const auto expectedWidth = PrintedSize(grid.Width(), factor.toFloat());
        const auto expectedHeight = PrintedSize(grid.Height(), factor.toFloat());
        qInfo("grid %dx%d, printer %d dpi, grid on the page %dx%d at %d,%d (expected %lldx%lld)",
              grid.Width(), grid.Height(), dpi, box.width(), box.height(), box.x(), box.y(),
              static_cast<long long>(expectedWidth), static_cast<long long>(expectedHeight));
        // The page's origin lies between device pixels after the PDF round trip, so an edge may
        // touch one more pixel; a factor of 2.4 or 2.6 would be 20 pixels off.
        QVERIFY(std::abs(box.width() - expectedWidth) <= 2);
        QVERIFY(std::abs(box.height() - expectedHeight) <= 2);

        // Each grid pixel clearly dark or light, looked up at the centre of its block on the page;
        // the anti-aliased ones in between prove nothing.
        // as paper shows it: transparent parts are white
        const QImage paper = ToQImage(**CutPaperImage(grid, grid.Width(), grid.Height()));
        const auto greyAt = [&](int gx, int gy) { return qGray(paper.pixel(gx, gy)); };
        // where the grid's own dark pixels start: the page's box starts there too
        QRect gridBox;
        for (int gy = 0; gy < grid.Height(); ++gy) {
            for (int gx = 0; gx < grid.Width(); ++gx) {
                if (greyAt(gx, gy) < 128) gridBox |= QRect(gx, gy, 1, 1);
            }
        }
        const double originX = box.x() - gridBox.x() * factor.toDouble();
        const double originY = box.y() - gridBox.y() * factor.toDouble();
        // Counted apart, so that an empty box cannot pass on the light pixels alone.
        int dark = 0, darkAgree = 0, light = 0, lightAgree = 0;
        for (int gy = 0; gy < grid.Height(); ++gy) {
            for (int gx = 0; gx < grid.Width(); ++gx) {
                const int grey = greyAt(gx, gy);
                if (grey > 64 && grey < 192) continue;
                const QPoint at(static_cast<int>(originX + (gx + 0.5) * factor.toDouble()),
                                static_cast<int>(originY + (gy + 0.5) * factor.toDouble()));
                const bool pageDark = Dark(page.pixel(at));
                if (grey < 128) {
                    ++dark;
                    darkAgree += pageDark;
                } else {
                    ++light;
                    lightAgree += !pageDark;
                }
            }
        }
        qInfo("dark pixels: %d of %d dark on the page; light pixels: %d of %d light", darkAgree,
              dark, lightAgree, light);
        // The PDF printer resamples images to 300 ppi, so the page is the grid only up to that
        // resampling, not pixel for pixel.
        QVERIFY(dark > 1000 && light > 1000);
        QVERIFY(darkAgree > dark * 3 / 4);
        QVERIFY(lightAgree > light * 95 / 100);
    }

    // The size the scaling question states, for a hex size typed into its field, against the
    // printed PDF: the page's paper as pdfinfo names it, the grid's image as pdfimages measures
    // it (pixels over its pixels per inch on the page). A grid larger than the page goes out as
    // the poster, of the pages the question names.
    void printedSizeIsAsStated_data() {
        QTest::addColumn<QString>("hexMillimetres");
        QTest::addColumn<bool>("poster");
        QTest::addRow("hexes of 8 mm on one page") << "8" << false;
        QTest::addRow("hexes of 60 mm as a poster") << "60" << true;
    }

    void printedSizeIsAsStated() {
        QFETCH(QString, hexMillimetres);
        QFETCH(bool, poster);
        const QString pdfFolder = qEnvironmentVariable("CELLWEAVE_PDF_FOLDER");
        QVERIFY2(!pdfFolder.isEmpty(), "run through PrintTest.sh");
        ProgramWithGrid program;
        QVERIFY(program.Ready);
        Application& app = program.App;
        const GridSettings& settings = program.Settings;

        QString statement, question;
        QStringList seen;
        QElapsedTimer clock;
        clock.start();
        QTimer driver;
        driver.setInterval(10);
        connect(&driver, &QTimer::timeout, this, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr) return;
            if (auto* hexes = modal->findChild<QLineEdit*>("hexMillimetres")) {
                // typed, as the user types it: the factor follows
                QTest::keyClicks(hexes, hexMillimetres);
                statement = modal->findChild<QLabel*>("printedSize")->text();
                seen << "input " + modal->findChild<QLineEdit*>("factor")->text();
                static_cast<QDialog*>(modal)->accept();
            } else if (auto* print = qobject_cast<QPrintDialog*>(modal)) {
                seen << "print dialog";
                static_cast<QDialog*>(print)->accept();
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                question = box->text();
                seen << "message " + box->windowTitle();
                box->button(QMessageBox::Yes)->click();
            } else if (clock.elapsed() > 20000) {
                seen << "stuck " + modal->windowTitle();
                static_cast<QDialog*>(modal)->reject();
            }
        });
        driver.start();
        const QDateTime started = QDateTime::currentDateTime().addSecs(-1);
        const QStringList earlier = QDir(pdfFolder).entryList({"*.pdf"}, QDir::Files);
        app.Windows().PrintButton->click();
        driver.stop();
        QCOMPARE(seen.size(), poster ? 3 : 2);
        if (poster) QCOMPARE(seen[2], QStringLiteral("message Print"));
        qInfo("%s; %s", qPrintable(statement), qPrintable(question));

        const QRegularExpressionMatch stated =
            QRegularExpression(
                R"(^hexes ([0-9.]+) mm across, grid (\d+) × (\d+) mm(?: on |, )(.*)$)")
                .match(statement);
        QVERIFY2(stated.hasMatch(), qPrintable(statement));
        QCOMPARE(stated.captured(1).toDouble(), hexMillimetres.toDouble());

        QFileInfo pdf;
        QTRY_VERIFY_WITH_TIMEOUT(FindNewPdf(pdfFolder, started, earlier, pdf), 30000);
        // The file is there as soon as the PDF printer starts writing it, and a poster takes
        // it a while: read it once pdfinfo can.
        QString info;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                QProcess pdfinfo;
                pdfinfo.start("pdfinfo", {pdf.absoluteFilePath()});
                if (!pdfinfo.waitForFinished(30000) || pdfinfo.exitCode() != 0) return false;
                info = QString::fromUtf8(pdfinfo.readAllStandardOutput());
                return true;
            }(),
            30000);
        const QRegularExpressionMatch paper =
            QRegularExpression(R"(Page size: +[0-9.]+ x [0-9.]+ pts \(([^)]+)\))").match(info);
        QVERIFY2(paper.hasMatch(), qPrintable(info));
        QVERIFY2(stated.captured(4).contains(paper.captured(1)), qPrintable(info));

        if (poster) {
            const QRegularExpressionMatch pages =
                QRegularExpression(R"(a poster of (\d+) pages)").match(question);
            QVERIFY2(pages.hasMatch(), qPrintable(question));
            QVERIFY2(info.contains(QRegularExpression("Pages: +" + pages.captured(1) + "\n")),
                     qPrintable(info));
            return;
        }
        QVERIFY2(info.contains(QRegularExpression("Pages: +1\n")), qPrintable(info));
        const QList<QStringList> images = PdfImages(pdf.absoluteFilePath());
        QCOMPARE(images.size(), 1);
        const QStringList& columns = images.front();
        const double width = columns.value(3).toDouble() / columns.value(12).toDouble() * 25.4;
        const double height = columns.value(4).toDouble() / columns.value(13).toDouble() * 25.4;
        qInfo("the grid on the page: %.2f x %.2f mm", width, height);
        // pdfimages gives whole pixels per inch: within 0.5 % and the statement's rounding
        QVERIFY(std::abs(width - stated.captured(2).toDouble()) <= 0.5 + width * 0.005);
        QVERIFY(std::abs(height - stated.captured(3).toDouble()) <= 0.5 + height * 0.005);
        // the grid's width holds a known number of hexes across flats: its pixels say how many
        const RasterImage& grid = *app.Output().GridImage();
        const HexLayout layout = *HexLayout::Create(settings);
        const double hex =
            width * 2.0 * static_cast<double>(layout.Geometry().LongLeg) / grid.Width();
        QVERIFY2(std::abs(hex - hexMillimetres.toDouble()) <= 0.1,
                 qPrintable(QString::number(hex)));
    }
};

QTEST_MAIN(PrintTest)
#include "PrintTest.moc"
