// SPDX-License-Identifier: MIT
// The progress window under a real X server with a window manager (WithWindowManager.sh): it is
// on the screen and painted before the rendering's first long step begins.
#include "ui/Application.h"
#include "ui/tests/AppUnderTest.h"

#include <QEvent>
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
        reporter.ShowProgress();
        const bool exposed = w.ProgressWindow->windowHandle()->isExposed();
        const int paints = counter.Paints;
        reporter.HideProgress();
        w.ProgressBar->removeEventFilter(&counter);
        QVERIFY(exposed);
        QVERIFY(paints > 0);
    }
};

QTEST_MAIN(ProgressWindowTest)
#include "ProgressWindowTest.moc"
