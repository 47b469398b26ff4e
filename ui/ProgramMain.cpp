// SPDX-License-Identifier: MIT
#include "ui/ProgramMain.h"

#include "common/ProgramPath.h"
#include "faults/FailureReport.h"
#include "ui/Application.h"
#include "ui/MapWindow.h"
#include "ui/QtPlatform.h"

#include <QApplication>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QIcon>
#include <QStringList>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <unistd.h>
#include <vector>

namespace cellweave {

namespace {

constexpr int UsageExitCode = 2;

// Beside the program in the build tree; in the helper folder once installed.
std::string FindReporter(const std::string& folder) {
    const std::string beside = folder + "/cellweave-report";
    if (access(beside.c_str(), X_OK) == 0) return beside;
    return folder + "/" CELLWEAVE_BIN_TO_HELPER "/cellweave-report";
}

// QApplication takes these from the command line itself; they are known here only so that they
// are not refused before it sees them.
void AddQtOptions(QCommandLineParser& parser) {
    for (const char* name : {"platform", "platformpluginpath", "platformtheme", "plugin",
                             "qwindowgeometry", "qwindowicon", "qwindowtitle", "session", "display",
                             "geometry", "style", "stylesheet", "qmljsdebugger"}) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char* name : {"reverse", "widgetcount", "nograb", "dograb"}) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

// --help, --version and usage errors are answered on the terminal before anything needs a
// display; returns the exit code then, nothing when the window is to open.
std::optional<int> AnswerCommandLine(int argc, char** argv, std::string& picture) {
    // The help text names the program by argv[0]: "cellweave", not the path it was started by.
    std::vector<char*> named(argv, argv + argc);
    char name[] = "cellweave";
    if (named.empty()) {
        named.push_back(name);
    } else {
        named[0] = name;
    }
    int namedCount = static_cast<int>(named.size());
    named.push_back(nullptr);
    // needs no display; gone before the QApplication is made
    QCoreApplication terminal(namedCount, named.data());
    QCoreApplication::setApplicationName(QStringLiteral("cellweave"));
    QCoreApplication::setApplicationVersion(QStringLiteral(CELLWEAVE_VERSION));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Draws grids of hexagons for board and war game maps in one window.\n"
                       "Qt's own options, such as -platform and -style, are passed on to Qt."));
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this text and exit."));
    const QCommandLineOption version({QStringLiteral("V"), QStringLiteral("version")},
                                     QStringLiteral("Show the name and version and exit."));
    parser.addOption(help);
    parser.addOption(version);
    parser.addPositionalArgument(
        QStringLiteral("PICTURE"),
        QStringLiteral("A map picture (PNG, JPEG, WebP, TIFF) to open in the map window."),
        QStringLiteral("[PICTURE]"));
    AddQtOptions(parser);

    QString error;
    if (!parser.parse(QCoreApplication::arguments())) {
        error = parser.errorText();
    } else if (parser.positionalArguments().size() > 1) {
        error = QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments()[1]);
    } else if (!parser.positionalArguments().isEmpty()) {
        const QString named = parser.positionalArguments().front();
        // a settings file or a typo is refused here rather than shown as a broken picture
        if (IsPictureFile(named)) {
            picture = named.toStdString();
        } else {
            error = QStringLiteral("'%1' is not a PNG, JPEG, WebP or TIFF picture").arg(named);
        }
    }
    if (!error.isEmpty()) {
        std::fprintf(stderr, "cellweave: %s\nTry 'cellweave --help'.\n", qPrintable(error));
        return UsageExitCode;
    }
    if (parser.isSet(help)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("cellweave %s\n", CELLWEAVE_VERSION);
        return 0;
    }
    return std::nullopt;
}

// Qt's messages while the QApplication is made. Without a display Qt warns a few times and then
// ends with a fatal message and an abort; the user gets one line and exit code 1 instead.
QStringList* heldMessages = nullptr;

void HoldStartMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg) {
        heldMessages->append(qFormatLogMessage(type, context, text));
        return;
    }
    RemoveFatalFaultHandler();
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        std::fputs("cellweave: no display to open the window on (DISPLAY is not set); "
                   "cellweave-render draws grids without one\n",
                   stderr);
    } else {
        std::fprintf(stderr, "cellweave: cannot open the window on the display \"%s\"\n", display);
    }
    std::fflush(stderr);
    std::_Exit(FailureExitCode);
}

void ReleaseStartMessages(QtMessageHandler previous) {
    qInstallMessageHandler(previous);
    for (const QString& message : *heldMessages) std::fprintf(stderr, "%s\n", qPrintable(message));
    heldMessages = nullptr;
}

} // namespace

int RunProgram(int argc, char** argv, const ProgramHooks& hooks) {
    // Before anything else, Qt included: a fault anywhere from here on is reported.
    const std::string folder = ProgramFolder();
    InstallFatalFaultHandler(hooks.ReporterPath.empty() ? FindReporter(folder)
                                                        : hooks.ReporterPath);
    CELLWEAVE_MARK_LINE();

    std::string picture;
    if (const std::optional<int> answered = AnswerCommandLine(argc, argv, picture)) {
        RemoveFatalFaultHandler();
        return *answered;
    }
    QStringList startMessages;
    heldMessages = &startMessages;
    const QtMessageHandler previousHandler = qInstallMessageHandler(HoldStartMessage);
    QApplication qtApp(argc, argv);
    ReleaseStartMessages(previousHandler);
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/cellweave/cellweave.png")));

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
        app.Windows().MainWindow->setWindowIcon(QApplication::windowIcon());
        platform.SetParent(app.Windows().MainWindow);
        if (hooks.AfterStart) hooks.AfterStart(app);
        if (!picture.empty()) app.ShowMap(picture);
        QApplication::exec();
    }
    return app.Ended() ? app.ExitCode() : FailureExitCode;
}

} // namespace cellweave
