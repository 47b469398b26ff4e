// SPDX-License-Identifier: MIT
// Start-up on a system without the default number face: ctest runs this with a fontconfig setup
// that holds DejaVu only (CELLWEAVE_FONTS_DEJAVU_ONLY).
#include "canvas/RasterImage.h"
#include "ui/Application.h"
#include "ui/SpinField.h"
#include "ui/tests/AppUnderTest.h"
#include "ui/tests/ScriptedPlatform.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryFile>
#include <QTest>

#include <cstdio>
#include <unistd.h>

using namespace cellweave;

namespace {

// Everything written to standard error while it lives.
class StandardErrorCapture {
  public:
    StandardErrorCapture() {
        file_.open();
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        dup2(file_.handle(), STDERR_FILENO);
    }
    ~StandardErrorCapture() { Restore(); }
    QString Text() {
        Restore();
        QFile read(file_.fileName());
        return read.open(QIODevice::ReadOnly) ? QString::fromUtf8(read.readAll()) : QString();
    }
    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

  private:
    void Restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        saved_ = -1;
    }
    QTemporaryFile file_;
    int saved_ = -1;
};

} // namespace

class StartupFontTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        QVERIFY2(qEnvironmentVariableIsSet("FONTCONFIG_FILE"), "run through ctest");
    }

    void startsWithoutTheDefaultFaceAndDrawsNumbersInTheCanvasFont() {
        int ends = 0;
        StandardErrorCapture errors;
        AppUnderTest fixture([&ends](int) { ++ends; });
        const QString said = errors.Text();
        Application& app = *fixture.App;
        ScriptedPlatform& platform = fixture.Platform;

        QCOMPARE(ends, 0);
        QVERIFY(!app.Ended());
        QCOMPARE(platform.Messages.size(), std::size_t{1});
        QCOMPARE(platform.Messages[0].Title, std::string("Warning"));
        QVERIFY2(platform.Messages[0].Text.starts_with(
                     "That font is not present on the system: \"Arial Narrow\".\r\n"
                     "The system will choose the nearest font"),
                 platform.Messages[0].Text.c_str());
        QVERIFY2(said.contains("That font is not present on the system (") &&
                     said.contains("Arial Narrow"),
                 qPrintable(said));
        QCOMPARE(app.Windows().StatusField->text(), QStringLiteral("Default settings loaded"));
        QCOMPARE(app.Settings().Stored().NumberFont.Face, std::string("Arial Narrow"));
        QVERIFY(app.Swatches().NumberFont() == nullptr);

        // Default again: no second warning
        app.Windows().DefaultButton->click();
        QCOMPARE(platform.Messages.size(), std::size_t{1});

        // the grid gets its numbers, in the canvas's default font
        app.Windows().HexesPerRowSpin->Editor()->selectAll();
        QTest::keyClicks(app.Windows().HexesPerRowSpin->Editor(), "2");
        app.Windows().HexesPerColumnSpin->Editor()->selectAll();
        QTest::keyClicks(app.Windows().HexesPerColumnSpin->Editor(), "1");
        platform.SaveFileAnswers.push_back(std::nullopt);
        platform.MessageAnswers.push_back(MessageAnswer::No);
        app.Windows().CreateButton->click();
        const RasterImage* grid = app.Output().GridImage();
        QVERIFY(grid != nullptr);
        int numberInk = 0;
        for (int y = 0; y < grid->Height(); ++y) {
            for (int x = 0; x < grid->Width(); ++x) {
                const Color c = grid->Row(y)[x];
                numberInk += AlphaOf(c) == 255 && RedOf(c) == 64 && GreenOf(c) == 64;
            }
        }
        QVERIFY2(numberInk > 10, qPrintable(QString::number(numberInk)));
        QCOMPARE(platform.Unscripted, 0);
    }
};

QTEST_MAIN(StartupFontTest)
#include "StartupFontTest.moc"
