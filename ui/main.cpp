#include "ui/Application.h"
#include "ui/QtPlatform.h"

#include <QApplication>

int main(int argc, char** argv) {
    // Qt takes its own options from the command line; the program reads nothing else from it.
    QApplication qtApp(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    cellweave::QtPlatform platform;
    cellweave::Application app(platform, [] { QCoreApplication::exit(0); });
    app.Start();
    if (!app.Ended()) {
        platform.SetParent(app.Windows().MainWindow);
        QApplication::exec();
    }
    return 0;
}
