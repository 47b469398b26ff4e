#include "ui/ProgramMain.h"

#include "common/ProgramPath.h"
#include "faults/FailureReport.h"
#include "ui/Application.h"
#include "ui/QtPlatform.h"

#include <QApplication>

namespace cellweave {

int RunProgram(int argc, char** argv, const ProgramHooks& hooks) {
    // Before anything else, Qt included: a fault anywhere from here on is reported.
    const std::string folder = ProgramFolder();
    InstallFatalFaultHandler(hooks.ReporterPath.empty() ? folder + "/cellweave-report"
                                                        : hooks.ReporterPath);
    CELLWEAVE_MARK_LINE();

    // Qt takes its own options from the command line; the program reads nothing else from it.
    QApplication qtApp(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    QtPlatform ownPlatform;
    QtPlatform& platform = hooks.Platform != nullptr ? *hooks.Platform : ownPlatform;
    // Ending releases the windows and the rest through the destructors on the way out of here;
    // the handler goes first so that nothing of the teardown is reported as a fault.
    Application app(platform, [](int exitCode) {
        RemoveFatalFaultHandler();
        QCoreApplication::exit(exitCode);
    });
    app.SetProgramFolder(folder);
    if (hooks.BeforeStart) hooks.BeforeStart(app);
    app.Start();
    if (!app.Ended()) {
        platform.SetParent(app.Windows().MainWindow);
        if (hooks.AfterStart) hooks.AfterStart(app);
        QApplication::exec();
    }
    return app.Ended() ? app.ExitCode() : FailureExitCode;
}

} // namespace cellweave
