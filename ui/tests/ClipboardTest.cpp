// SPDX-License-Identifier: MIT
// Create's clipboard copy on a real X server, read back by another program (xclip) while this
// one still owns the clipboard.
#include "canvas/RasterImage.h"
#include "ui/Application.h"
#include "ui/ImageConvert.h"
#include "ui/QtPlatform.h"
#include "ui/SpinField.h"
#include "ui/tests/ScriptedPlatform.h"

#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace cellweave;

namespace {

// Runs xclip with the event loop going, so that this program can answer its request.
QByteArray ReadClipboard(const QString& target) {
    QProcess xclip;
    QSignalSpy finished(&xclip, &QProcess::finished);
    xclip.start("xclip", {"-selection", "clipboard", "-t", target, "-o"});
    if (!finished.wait(10000)) {
        xclip.kill();
        xclip.waitForFinished();
        return {};
    }
    return xclip.readAllStandardOutput();
}

} // namespace

class ClipboardTest : public QObject {
    Q_OBJECT

  private slots:
    void copiedGridIsARealImageWithAlpha() {
        QVERIFY2(qgetenv("QT_QPA_PLATFORM") != "offscreen", "needs an X server");
        QTemporaryDir folder;
        QDir::setCurrent(folder.path());
        QtPlatform desktop;
        ScriptedPlatform platform;
        platform.Clipboard = &desktop;
        Application app(platform, [](int) {});
        app.Start();
        QVERIFY(!app.Ended());
        for (auto [spin, text] : {std::pair{app.Windows().HexesPerRowSpin, "4"},
                                  std::pair{app.Windows().HexesPerColumnSpin, "3"}}) {
            spin->Editor()->selectAll();
            QTest::keyClicks(spin->Editor(), text);
        }
        platform.SaveFileAnswers.push_back(std::nullopt);
        platform.MessageAnswers.push_back(MessageAnswer::Yes);
        app.Windows().CreateButton->click();
        QCOMPARE(platform.ClipboardImages.size(), std::size_t{1});
        QCOMPARE(platform.Unscripted, 0);

        const QString targets = QString::fromUtf8(ReadClipboard("TARGETS"));
        qInfo("targets: %s", qPrintable(targets.simplified()));
        const QStringList offered = targets.split('\n', Qt::SkipEmptyParts);
        QVERIFY2(offered.contains("image/png"), qPrintable(targets));
        QVERIFY2(offered.contains("image/bmp"), qPrintable(targets));

        QImage pasted;
        QVERIFY(pasted.loadFromData(ReadClipboard("image/png"), "PNG"));
        const RasterImage& grid = *app.Output().GridImage();
        QCOMPARE(pasted.size(), QSize(grid.Width(), grid.Height()));
        QVERIFY(pasted.hasAlphaChannel());
        const QImage expected = ToQImage(grid).convertToFormat(QImage::Format_ARGB32);
        const QImage got = pasted.convertToFormat(QImage::Format_ARGB32);
        int transparent = 0;
        for (int y = 0; y < got.height(); ++y) {
            for (int x = 0; x < got.width(); ++x) {
                QCOMPARE(got.pixel(x, y), expected.pixel(x, y));
                transparent += qAlpha(got.pixel(x, y)) == 0;
            }
        }
        // the default background is transparent: most of the grid
        QVERIFY(transparent > got.width() * got.height() / 2);
    }
};

QTEST_MAIN(ClipboardTest)
#include "ClipboardTest.moc"
