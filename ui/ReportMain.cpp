// SPDX-License-Identifier: MIT
// cellweave-report TITLE TEXT: the message box of a failure report, shown from a process of its
// own because the failing program can no longer be trusted to draw one.
#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <QStringList>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    const QString title = args.size() > 1 ? args[1] : QString();
    const QString text = args.size() > 2 ? args[2] : QString();
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok);
    box.exec();
    return 0;
}
