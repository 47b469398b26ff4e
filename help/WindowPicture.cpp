// SPDX-License-Identifier: MIT
// Starts the desktop program as it starts for a user, with the default settings, and saves its
// main window as a PNG for the help document, so the picture in the help is always the window
// of this build:
//   QT_QPA_PLATFORM=offscreen cellweave-window-picture OUTPUT.png
#include "faults/FailureReport.h"
#include "ui/Application.h"
#include "ui/ProgramMain.h"
#include "ui/QtPlatform.h"

#include <QPixmap>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <string>

using namespace cellweave;

namespace {

// The start-up asks nothing; any other message box (a failure report) goes to standard error,
// and the program then ends with FailureExitCode, which fails the build. The quit question that
// ends the program after the picture is taken is answered Yes.
class PicturePlatform : public QtPlatform {
  public:
    MessageAnswer ShowMessage(const std::string& title, const std::string& text,
                              MessageButtons buttons) override {
        if (buttons == MessageButtons::Ok) {
            std::fprintf(stderr, "cellweave-window-picture: %s: %s\n", title.c_str(), text.c_str());
            return MessageAnswer::Ok;
        }
        return MessageAnswer::Yes;
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: cellweave-window-picture OUTPUT.png\n");
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    bool saved = false;
    PicturePlatform platform;
    ProgramHooks hooks;
    hooks.Platform = &platform;
    // From the event loop, so the window has been shown and laid out as the user first sees it.
    hooks.AfterStart = [&output, &saved](Application& app) {
        QTimer::singleShot(0, [&app, &output, &saved] {
            saved = app.Windows().MainWindow->grab().save(output, "PNG");
            app.ConfirmQuit();
        });
    };
    // The program's own command line has no place for the output name.
    int programArgc = 1;
    const int exitCode = RunProgram(programArgc, argv, hooks);
    if (!saved) {
        std::fprintf(stderr, "cellweave-window-picture: cannot write %s\n", argv[1]);
        return FailureExitCode;
    }
    return exitCode;
}
