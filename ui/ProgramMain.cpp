#include "ui/ProgramMain.h"

#include "faults/FailureReport.h"
#include "ui/Application.h"
#include "ui/QtPlatform.h"

#include <QApplication>

#include <unistd.h>

namespace cellweave {

std::string ProgramFolder() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    const std::string exe(path, static_cast<std::size_t>(n));
    const auto slash = exe.rfind('/');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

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
