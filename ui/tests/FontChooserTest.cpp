// SPDX-License-Identifier: MIT
// The real font chooser, driven by a timer as a user would: what it opens with, what OK stores,
// and its keys. The program runs with Qt's own dialogs, as shipped.
#include "settings/SettingsFile.h"
#include "ui/Application.h"
#include "ui/QtPlatform.h"
#include "ui/SwatchCommands.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace cellweave;

namespace {

// The list of the embedded font dialog that holds the given entry (family, style or size list).
QListView* ListHolding(QFontDialog* fonts, const QString& entry) {
    for (auto* list : fonts->findChildren<QListView*>()) {
        const QAbstractItemModel* model = list->model();
        for (int row = 0; model != nullptr && row < model->rowCount(); ++row) {
            if (model->index(row, 0).data().toString() == entry) return list;
        }
    }
    return nullptr;
}

QString CurrentText(QListView* list) {
    return list != nullptr ? list->currentIndex().data().toString() : QString();
}

// Nothing when the list is missing; the stored choice then shows it.
void Select(QListView* list, const QString& entry) {
    if (list == nullptr) return;
    const QAbstractItemModel* model = list->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 0).data().toString() == entry)
            list->setCurrentIndex(model->index(row, 0));
    }
}

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class FontChooserTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<QtPlatform> platform_;
    std::unique_ptr<Application> app_;
    QStringList seen_; // what the chooser showed and any other box that came up

    const GridSettings& Stored() { return app_->Settings().Stored(); }

    // Presses Font; act gets the chooser once it is open and must close it (OK, Cancel or a key).
    // A chooser still open a second later, or any other box, is closed and noted in seen_.
    void UseChooser(const std::function<void(QDialog*, QFontDialog*)>& act) {
        QElapsedTimer clock;
        QDialog* acted = nullptr;
        QTimer driver;
        driver.setInterval(10);
        connect(&driver, &QTimer::timeout, this, [&] {
            auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (modal == nullptr) return;
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                seen_ << "message " + box->text();
                box->reject();
            } else if (modal != acted) {
                auto* fonts = modal->findChild<QFontDialog*>();
                if (fonts == nullptr) return;
                acted = modal;
                clock.start();
                act(modal, fonts);
            } else if (clock.elapsed() > 1000) {
                seen_ << QStringLiteral("left open, font part %1")
                             .arg(modal->findChild<QFontDialog*>()->isVisible() ? "shown"
                                                                                : "hidden");
                modal->reject();
            }
        });
        driver.start();
        app_->Windows().FontButton->click();
        driver.stop();
    }

    static void ClickOk(QDialog* chooser) {
        chooser->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    }

    // What the chooser shows: family, style and size lists' current entries.
    void NoteShown(QFontDialog* fonts) {
        QListView* families = ListHolding(fonts, QStringLiteral("Liberation Sans Narrow"));
        QListView* styles = ListHolding(fonts, QStringLiteral("Bold Italic"));
        seen_ << "shows " + CurrentText(families) + ", " + CurrentText(styles) + ", " +
                     fonts->currentFont().family();
    }

  private slots:
    void init() {
        folder_ = std::make_unique<QTemporaryDir>();
        QDir::setCurrent(folder_->path());
        platform_ = std::make_unique<QtPlatform>();
        app_ = std::make_unique<Application>(*platform_, [](int) {});
        app_->Start();
        QVERIFY(!app_->Ended());
        platform_->SetParent(app_->Windows().MainWindow);
        seen_.clear();
    }

    void cleanup() {
        app_.reset();
        platform_.reset();
        folder_.reset();
    }

    // OK without touching anything changes nothing: the settings file stays byte for byte.
    void untouchedOkKeepsFaceSizeStyleAndColor() {
        app_->Windows().SaveButton->click();
        const QByteArray before = FileBytes(folder_->filePath("VKZ.dat"));
        QVERIFY(!before.isEmpty());
        UseChooser([this](QDialog* chooser, QFontDialog* fonts) {
            NoteShown(fonts);
            ClickOk(chooser);
        });
        QCOMPARE(seen_,
                 QStringList{"shows Liberation Sans Narrow, Regular, Liberation Sans Narrow"});
        QCOMPARE(Stored().NumberFont, (NumberFontSpec{"Arial Narrow", 8, 0}));
        QCOMPARE(Stored().NumberColor(), MakeColor(64, 64, 64));
        QVERIFY(app_->Swatches().NumberFont() != nullptr);
        app_->Windows().SaveButton->click();
        QCOMPARE(FileBytes(folder_->filePath("VKZ.dat")), before);
    }

    // Bold Italic is remembered: the next chooser shows it, and so does one after Default.
    void boldItalicRoundTrip() {
        const auto chooseBoldItalic = [](QDialog* chooser, QFontDialog* fonts) {
            Select(ListHolding(fonts, QStringLiteral("Bold Italic")),
                   QStringLiteral("Bold Italic"));
            ClickOk(chooser);
        };
        const auto untouched = [this](QDialog* chooser, QFontDialog* fonts) {
            NoteShown(fonts);
            ClickOk(chooser);
        };
        UseChooser(chooseBoldItalic);
        QCOMPARE(Stored().NumberFont, (NumberFontSpec{"Arial Narrow", 8, Bold | Italic}));
        UseChooser(untouched);
        QCOMPARE(Stored().NumberFont, (NumberFontSpec{"Arial Narrow", 8, Bold | Italic}));
        app_->Windows().DefaultButton->click();
        QCOMPARE(Stored().NumberFont, (NumberFontSpec{"Arial Narrow", 8, 0}));
        UseChooser(untouched);
        QCOMPARE(Stored().NumberFont, (NumberFontSpec{"Arial Narrow", 8, Bold | Italic}));
        const QString shown = "shows Liberation Sans Narrow, Bold Italic, Liberation Sans Narrow";
        QCOMPARE(seen_, (QStringList{shown, shown}));
    }

    // Enter and Escape, pressed in the font part's lists, act on the whole chooser.
    void enterAndEscapeActOnTheWholeChooser_data() {
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("style");
        QTest::addRow("Enter in the family list") << "family" << int(Qt::Key_Return) << int(Bold);
        QTest::addRow("Enter in the style list") << "style" << int(Qt::Key_Enter) << int(Bold);
        QTest::addRow("Escape in the family list") << "family" << int(Qt::Key_Escape) << 0;
        QTest::addRow("Escape in the style list") << "style" << int(Qt::Key_Escape) << 0;
    }

    void enterAndEscapeActOnTheWholeChooser() {
        QFETCH(QString, list);
        QFETCH(int, key);
        QFETCH(int, style);
        UseChooser([&](QDialog*, QFontDialog* fonts) {
            QListView* styles = ListHolding(fonts, QStringLiteral("Bold"));
            Select(styles, QStringLiteral("Bold"));
            QListView* target = list == "style"
                                    ? styles
                                    : ListHolding(fonts, QStringLiteral("Liberation Sans Narrow"));
            QVERIFY(target != nullptr);
            target->setFocus();
            QTest::keyClick(target, static_cast<Qt::Key>(key));
        });
        QCOMPARE(seen_, QStringList{});
        QCOMPARE(Stored().NumberFont, (NumberFontSpec{"Arial Narrow", 8, style}));
    }

    // A size typed with a fraction is read as typed and stored without the fraction.
    void typedSizeWithAFraction() {
        UseChooser([](QDialog* chooser, QFontDialog* fonts) {
            QLineEdit* size = nullptr;
            // the one field that checks what is typed
            for (auto* edit : fonts->findChildren<QLineEdit*>()) {
                if (edit->validator() != nullptr) size = edit;
            }
            QVERIFY(size != nullptr);
            size->setFocus();
            size->selectAll();
            QTest::keyClicks(size, QStringLiteral("10.5"));
            ClickOk(chooser);
        });
        QCOMPARE(seen_, QStringList{});
        QCOMPARE(Stored().NumberFont, (NumberFontSpec{"Arial Narrow", 10, 0}));
    }
};

QTEST_MAIN(FontChooserTest)
#include "FontChooserTest.moc"
