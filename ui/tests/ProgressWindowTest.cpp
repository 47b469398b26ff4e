// SPDX-License-Identifier: MIT
// The progress window under a real X server with a window manager (WithWindowManager.sh): it is
// on the screen and painted before the rendering's first long step begins.
#include "ui/Application.h"
#include "ui/tests/AppUnderTest.h"

#include <QEvent>
#include <QProcess>
#include <QProgressBar>
#include <QTest>
#include <QWindow>

using namespace cellweave;

namespace {

class PaintCounter : public QObject {
  public:
    int Paints = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++Paints;
        return false;
    }
};

// What xprop reads of the window's hints and of what the window manager allows it.
QString WindowProperties(WId window) {
    QProcess xprop;
    xprop.start("xprop",
                {"-id", QString::number(window), "_MOTIF_WM_HINTS", "_NET_WM_ALLOWED_ACTIONS"});
    if (!xprop.waitForFinished(10000)) return {};
    return QString::fromUtf8(xprop.readAllStandardOutput());
}

} // namespace

class ProgressWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void shownAndPaintedBeforeTheRenderingHoldsTheLoop() {
        QVERIFY2(qEnvironmentVariableIsSet("DISPLAY"), "run through WithWindowManager.sh");
        AppUnderTest fixture([](int) {});
        AppWindows& w = fixture.App->Windows();
        // Let the main window settle, as a user's click would find it.
        QTest::qWait(500);
        PaintCounter counter;
        w.ProgressBar->installEventFilter(&counter);
        // What the renderer does before its first long step; nothing runs the event loop after.
        RenderReporter& reporter = fixture.App->Reporter();
        reporter.Progress("Rendering", 0, 100);
        const bool exposed = w.ProgressWindow->windowHandle()->isExposed();
        const int paints = counter.Paints;
        reporter.Finished();
        w.ProgressBar->removeEventFilter(&counter);
        QVERIFY(exposed);
        QVERIFY(paints > 0);
    }

    // The window manager is asked for a title bar and a border alone, with moving as the only
    // function, so that it offers no minimise, maximise or close. Openbox, the manager these tests
    // run under, keeps close and minimise for every titled window whatever the hints say (by its
    // own policy), so what it shows can confirm only that maximising is gone.
    void asksForATitleBarOnly() {
        AppUnderTest fixture([](int) {});
        AppWindows& w = fixture.App->Windows();
        fixture.App->Reporter().Progress("Rendering", 0, 100);
        // The window manager sets what it allows once it has taken the window on, which on a
        // busy machine can take longer than a moment: it is waited for, up to ten seconds.
        QString properties;
        for (int tries = 0; tries < 200; ++tries) {
            QTest::qWait(50);
            properties = WindowProperties(w.ProgressWindow->winId());
            if (properties.contains("_NET_WM_ALLOWED_ACTIONS(ATOM)")) break;
        }
        fixture.App->Reporter().Finished();
        // flags: functions and decorations; functions: move; decorations: border and title.
        QVERIFY2(properties.contains("_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x3, 0x4, 0xa, 0x0, 0x0"),
                 qPrintable(properties));
        const QString allowed = properties.section("_NET_WM_ALLOWED_ACTIONS", 1);
        QVERIFY2(allowed.contains("_NET_WM_ACTION_MOVE"), qPrintable(properties));
        QVERIFY2(!allowed.contains("_NET_WM_ACTION_MAXIMIZE"), qPrintable(properties));
    }
};

QTEST_MAIN(ProgressWindowTest)
#include "ProgressWindowTest.moc"
