// SPDX-License-Identifier: MIT
#include "ui/QtPlatform.h"
#include "testing/ScopedEnv.h"
#include "ui/tests/PdfImages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMarginsF>
#include <QMessageBox>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace cellweave;

namespace {

// Acts on the next modal dialog once it is open; closes it at the deadline so that a test
// fails instead of hanging.
void WhenModalOpens(std::function<void(QWidget*)> act) {
    auto* timer = new QTimer;
    auto* waited = new int(0);
    QObject::connect(timer, &QTimer::timeout, [timer, waited, act] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr && modal->isVisible()) {
            act(modal);
        } else if (++*waited < 500) {
            return;
        } else if (modal != nullptr) {
            static_cast<QDialog*>(modal)->reject();
        }
        timer->stop();
        timer->deleteLater();
        delete waited;
    });
    timer->start(10);
}

// A printer that writes the pages it is given into a PDF file at the path.
std::unique_ptr<QPrinter> PdfPrinter(const QString& path) {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(path);
    return printer;
}

} // namespace

class QtPlatformTest : public QObject {
    Q_OBJECT

  private slots:
    void messageBoxAnswers_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("answer");
        QTest::newRow("yes") << int(QMessageBox::Yes) << int(MessageAnswer::Yes);
        QTest::newRow("no") << int(QMessageBox::No) << int(MessageAnswer::No);
    }

    void messageBoxAnswers() {
        QFETCH(int, button);
        QFETCH(int, answer);
        QtPlatform platform;
        QString title;
        QString text;
        WhenModalOpens([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box != nullptr);
            title = box->windowTitle();
            text = box->text();
            box->button(static_cast<QMessageBox::StandardButton>(button))->click();
        });
        const MessageAnswer got =
            platform.ShowMessage("Exit", "Quit program?", MessageButtons::YesNo);
        QCOMPARE(int(got), answer);
        QCOMPARE(title, QStringLiteral("Exit"));
        QCOMPARE(text, QStringLiteral("Quit program?"));
    }

    // A message box opens over the window given, or over the active window when that one owns
    // its dialogs, as the map window does.
    void dialogsOpenOverTheWindowThatOwnsThem() {
        QWidget main, map, other;
        map.setProperty(OwnsDialogsProperty, true);
        QtPlatform platform(&main);
        for (QWidget* window : {&main, &map, &other}) {
            window->show();
            QApplication::setActiveWindow(window);
            if (QApplication::activeWindow() != window)
                QSKIP("this platform does not activate windows on request");
            QWidget* parent = nullptr;
            WhenModalOpens([&](QWidget* modal) {
                parent = modal->parentWidget();
                static_cast<QDialog*>(modal)->reject();
            });
            platform.ShowMessage("Error", "text", MessageButtons::Ok);
            QCOMPARE(parent, window == &map ? &map : &main);
        }
    }

    void colorChooserConfirmsAndCancels() {
        QtPlatform platform;
        WhenModalOpens([](QWidget* modal) {
            auto* dialog = qobject_cast<QColorDialog*>(modal);
            QVERIFY(dialog != nullptr);
            QCOMPARE(dialog->currentColor(), QColor(10, 20, 30));
            dialog->setCurrentColor(QColor(200, 100, 50));
            dialog->accept();
        });
        QCOMPARE(platform.ChooseColor(MakeColor(10, 20, 30, 0)),
                 std::optional<Color>(MakeColor(200, 100, 50)));
        WhenModalOpens([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
        QVERIFY(!platform.ChooseColor(MakeColor(10, 20, 30)).has_value());
    }

    void fontChooserReturnsFaceSizeStyleAndColor() {
        QtPlatform platform;
        WhenModalOpens([](QWidget* modal) { static_cast<QDialog*>(modal)->accept(); });
        FontRequest request{"DejaVu Sans", 9, MakeColor(1, 2, 3), 700, true, true, false};
        const auto choice = platform.ChooseFont(request);
        QVERIFY(choice.has_value());
        QCOMPARE(choice->Face, std::string("DejaVu Sans"));
        QCOMPARE(choice->SizeTenths, 90);
        QCOMPARE(choice->TextColor, MakeColor(1, 2, 3));
        QCOMPARE(choice->Weight, 700);
        QVERIFY(choice->Italic && choice->Underline && !choice->StrikeOut);

        WhenModalOpens([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
        QVERIFY(!platform.ChooseFont(request).has_value());
    }

    // The viewer is whatever xdg-open starts; a stand-in on PATH writes down where it ran.
    void helpViewerStartsInTheDocumentsFolder() {
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath("bin") && QDir(root.path()).mkpath("work/Help"));
        const QString seen = root.filePath("seen");
        QFile viewer(root.filePath("bin/xdg-open"));
        QVERIFY(viewer.open(QIODevice::WriteOnly));
        viewer.write(QStringLiteral("#!/bin/sh\npwd > '%1.tmp'; echo \"$1\" >> '%1.tmp'; "
                                    "mv '%1.tmp' '%1'\n")
                         .arg(seen)
                         .toUtf8());
        viewer.close();
        viewer.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        const QString document = root.filePath("work/Help/Help.pdf");
        QFile(document).open(QIODevice::WriteOnly);

        QtPlatform platform;
        {
            const test::ScopedEnv path(
                "PATH", (root.filePath("bin").toUtf8() + ":" + qgetenv("PATH")).constData());
            platform.OpenDocument(document.toStdString());
        }
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(seen), 10000);
        QFile out(seen);
        QVERIFY(out.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(out.readAll()).split('\n').mid(0, 2),
                 (QStringList{root.filePath("work/Help"), document}));
    }

    // Qt's PDF engine stores a many-coloured picture as JPEG unless asked not to, which would
    // smear a grid's one-pixel lines on the printer.
    void printJobSendsTheImageLosslessly() {
        QTemporaryDir folder;
        const QString pdf = folder.filePath("page.pdf");
        auto printer = PdfPrinter(pdf);
        QImage noise(96, 96, QImage::Format_ARGB32);
        QRandomGenerator random(12);
        for (int y = 0; y < noise.height(); ++y) {
            for (int x = 0; x < noise.width(); ++x)
                noise.setPixel(x, y, random.generate() | 0xff000000);
        }
        const std::unique_ptr<PrintJob> job = MakePrintJob(std::move(printer));
        QVERIFY(job->Begin("noise"));
        QVERIFY(job->DrawImage(noise, 960, 960));
        job->End();

        const QList<QStringList> images = PdfImages(pdf);
        QCOMPARE(images.size(), 1);
        // the encoding column: "image" is Flate, lossless
        QCOMPARE(images.front().value(8), QStringLiteral("image"));
    }

    // The page a job reports is the printer's: its paper by name and size, its resolution and
    // its printable area; a finished PDF handed to a printer that writes a file becomes that file.
    void printJobTellsItsPageAndTakesADocument() {
        QTemporaryDir folder;
        const QString pdf = folder.filePath("page.pdf");
        auto printer = PdfPrinter(pdf);
        printer->setPageSize(QPageSize(QPageSize::Letter));
        printer->setPageMargins(QMarginsF(5, 7, 5, 7), QPageLayout::Millimeter);
        const int dpi = printer->resolution();
        const std::unique_ptr<PrintJob> job = MakePrintJob(std::move(printer));
        const PrinterPage page = job->Page();
        QCOMPARE(QString::fromStdString(page.PaperName), QStringLiteral("Letter"));
        QVERIFY(std::abs(page.PaperWidthMm - 215.9) < 0.1);
        QVERIFY(std::abs(page.PaperHeightMm - 279.4) < 0.1);
        QVERIFY(std::abs(page.MarginMm - 7) < 0.01);
        QCOMPARE(page.DotsPerInch, dpi);
        // the paper less the margins, in dots; Qt keeps margins in whole points
        const double point = dpi / 72.0;
        QVERIFY(std::abs(page.PrintableWidth - (215.9 - 10) / 25.4 * dpi) <= 2 * point);
        QVERIFY(std::abs(page.PrintableHeight - (279.4 - 14) / 25.4 * dpi) <= 2 * point);

        const QString document = folder.filePath("poster.pdf");
        QFile file(document);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.5 a poster");
        file.close();
        QVERIFY(job->PrintDocument("Hex Grid", document.toStdString()));
        QFile printed(pdf);
        QVERIFY(printed.open(QIODevice::ReadOnly));
        QCOMPARE(printed.readAll(), QByteArray("%PDF-1.5 a poster"));
    }

    // No viewer at all: nothing is shown and nothing waits.
    void helpWithoutAViewerShowsNothing() {
        QTemporaryDir empty;
        QtPlatform platform;
        bool opened = false;
        {
            const test::ScopedEnv path("PATH", empty.path().toUtf8().constData());
            opened = platform.OpenDocument("/nowhere/Help/Help.pdf");
        }
        QVERIFY(!opened);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }
};

QTEST_MAIN(QtPlatformTest)
#include "QtPlatformTest.moc"
