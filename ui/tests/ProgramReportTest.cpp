// SPDX-License-Identifier: MIT
// The program as a process: how it ends after a confirmed quit, a creation failure and a fault.
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

class ProgramReportTest : public QObject {
    Q_OBJECT

  private:
    struct Run {
        int ExitCode = -1;
        QString Output;
        QStringList Log;
    };

    Run RunProbe(const QString& probe) {
        QTemporaryDir folder;
        const QString log = folder.filePath("log");
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("CELLWEAVE_PROBE", probe);
        env.insert("CELLWEAVE_PROBE_LOG", log);
        env.insert("CELLWEAVE_PROBE_REPORTER", CELLWEAVE_RECORD_REPORT);
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(folder.path());
        process.start(CELLWEAVE_PROBE_PROGRAM, QStringList{});
        Run run;
        if (!process.waitForFinished(30000)) {
            process.kill();
            process.waitForFinished();
            return run;
        }
        run.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
        run.Output = QString::fromUtf8(process.readAllStandardOutput());
        QFile file(log);
        if (file.open(QIODevice::ReadOnly)) {
            run.Log = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
        }
        return run;
    }

    // The source line a file holds at a line number, to see that a report names a real line.
    static QString SourceLine(const QString& file, int line) {
        QFile source(file);
        if (!source.open(QIODevice::ReadOnly)) return {};
        const QStringList lines = QString::fromUtf8(source.readAll()).split('\n');
        return line >= 1 && line <= lines.size() ? lines[line - 1] : QString();
    }

  private slots:
    void confirmedQuitEndsWithZero() {
        const Run run = RunProbe("quit");
        QCOMPARE(run.Log, (QStringList{"Exit", "Quit program?"}));
        QCOMPARE(run.ExitCode, 0);
    }

    void swatchThatCannotBeCreatedIsReported() {
        const Run run = RunProbe("swatch");
        QCOMPARE(run.ExitCode, 1);
        QCOMPARE(run.Log.size(), 2);
        QCOMPARE(run.Log[0], QStringLiteral("cellweave_probe Error"));
        const QRegularExpression text(
            R"(^Error in C:\\Cellweave401\\Cellweave401, \(\) at line (\d+)$)");
        const auto match = text.match(run.Log[1]);
        QVERIFY2(match.hasMatch(), qPrintable(run.Log[1]));
        const QString source =
            SourceLine(CELLWEAVE_UI_SOURCE "/Application.cpp", match.captured(1).toInt());
        QVERIFY2(source.contains(R"(ReportCreationFailure("", __LINE__))"), qPrintable(source));
    }

    void faultIsReportedWithItsDescriptionAndLine_data() {
        QTest::addColumn<QString>("probe");
        QTest::addColumn<QString>("description");
        QTest::addRow("invalid access") << "segv"
                                        << "Invalid memory access";
        QTest::addRow("integer division") << "divide"
                                          << "Division by zero ";
        QTest::addRow("stack overflow") << "stack"
                                        << "Stack overflow";
    }

    void faultIsReportedWithItsDescriptionAndLine() {
        QFETCH(QString, probe);
        QFETCH(QString, description);
        const Run run = RunProbe(probe);
        QCOMPARE(run.ExitCode, 1);
        const auto mark = QRegularExpression(R"(marked line (\d+))").match(run.Output);
        QVERIFY2(mark.hasMatch(), qPrintable(run.Output));
        QCOMPARE(run.Log,
                 (QStringList{"cellweave_probe Fatal Error",
                              description + " in Cellweave401 at line " + mark.captured(1)}));
    }
};

QTEST_GUILESS_MAIN(ProgramReportTest)
#include "ProgramReportTest.moc"
