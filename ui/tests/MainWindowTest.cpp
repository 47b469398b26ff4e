// SPDX-License-Identifier: MIT
#include "canvas/RasterImage.h"
#include "common/Numbers.h"
#include "render/tests/SampleSettings.h"
#include "settings/SettingsFile.h"
#include "ui/Application.h"
#include "ui/ControlTable.h"
#include "ui/ImageConvert.h"
#include "ui/SpinField.h"
#include "ui/TextField.h"
#include "ui/tests/AppUnderTest.h"
#include "ui/tests/ScriptedPlatform.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <variant>

using namespace cellweave;

namespace {

// Boils a widget down to one string, so that tests can snapshot every entry of ById and compare it
// after a round trip. A checkable button carries its state behind the caption, so a checked "Dots"
// gives "Dots|1" and a cleared one "Dots|0". A widget of a kind not listed gives "?" both times
// and therefore compares equal whatever it shows.
QString ValueOf(QWidget* widget) {
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        // Plain push buttons have no state to record, so the caption alone is their value.
        if (!button->isCheckable()) return button->text();
        return button->text() + (button->isChecked() ? "|1" : "|0");
    }
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
    if (auto* frame = qobject_cast<QGroupBox*>(widget)) return frame->title();
    // The spin's text is taken and not its number, because "12x" and "12" parse alike and a
    // snapshot has to tell them apart.
    if (auto* spin = dynamic_cast<SpinField*>(widget)) return spin->Text();
    if (auto* field = qobject_cast<QLineEdit*>(widget)) return field->text();
    return QStringLiteral("?");
}

// Caption, title or text, without a check state.
QString TextOf(QWidget* widget) {
    // Buttons are answered here because ValueOf would append "|1" or "|0" to a checkable one, and
    // the table's Text holds the bare caption.
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
    return ValueOf(widget);
}

// The range the arrows step within, found by stepping from far outside it; the spin's text and
// its event handler are left as they were.
std::pair<int, int> ArrowRange(SpinField* spin) {
    // The text is kept and not the number, since a number could not give back contents such as
    // "12x" or an empty field.
    const QString text = spin->Text();
    // std::exchange takes the handler out and leaves an empty one, so the extreme values set below
    // reach no listener.
    const auto onEvent = std::exchange(spin->OnEvent, nullptr);
    spin->SetNumber(-1000000);
    // One step up from -1000000 would be -999999, and the clamp lifts that to the lower bound. For
    // HexSideSpin the result is 5; the same trick from 1000000 downwards gives 600.
    spin->StepBy(1);
    const int minimum = spin->Number();
    spin->SetNumber(1000000);
    spin->StepBy(-1);
    const int maximum = spin->Number();
    // The text goes back while the handler is still detached, so that restoring it raises no event
    // either.
    spin->SetText(text);
    spin->OnEvent = onEvent;
    return {minimum, maximum};
}

// Every pixel of a swatch, as red-green-blue.
bool SwatchIs(const RasterImage& swatch, Color color) {
    for (std::size_t i = 0; i < swatch.PixelCount(); ++i) {
        // The mask drops the top byte of both colours, so opacity plays no part in the comparison.
        // An image without pixels would count as a match.
        if ((swatch.Pixels()[i] & 0xFFFFFFu) != (color & 0xFFFFFFu)) return false;
    }
    return true;
}

// Grey with some red "TR" pixels in the mark's area and nothing else.
bool SwatchHasMark(const RasterImage& swatch) {
    // Two counters sort the pixels: exact red ones prove that the mark is there, and stray ones
    // prove that something else was drawn. Plain grey and the blends between grey and red go
    // uncounted.
    int red = 0;
    int other = 0;
    for (std::size_t i = 0; i < swatch.PixelCount(); ++i) {
        const Color c = swatch.Pixels()[i] & 0xFFFFFFu;
        if (c == (SwatchRed & 0xFFFFFFu)) {
            ++red;
        } else if (c != (SwatchGrey & 0xFFFFFFu) && (RedOf(c) < 212 || GreenOf(c) > 208)) {
            // Reached when red is below 212 or green above 208 in a pixel that is neither pure red
            // nor pure grey. A blend such as (230, 100, 100) is passed over, while (64, 64, 64)
            // lands here.
            ++other; // anti-aliased edges lie between red and grey
        }
    }
    // A plain grey swatch fails for want of red pixels, and a wholly red one fails because its
    // first pixel, the top left corner, has to be grey.
    return red > 5 && other == 0 && (swatch.Pixels()[0] & 0xFFFFFFu) == (SwatchGrey & 0xFFFFFFu);
}

// Replaces the contents the way a user would, key by key, so a field that reacts to each key sees
// every intermediate text: "12x" passes through "1" and "12".
void Type(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    if (text.isEmpty()) {
        // keyClicks with an empty string sends no key at all, which would leave the old text in
        // place. One Backspace deletes the selection made above.
        QTest::keyClick(edit, Qt::Key_Backspace);
    } else {
        QTest::keyClicks(edit, text);
    }
}

// Delivers the event straight to the widget and returns after it was handled, so no window has to
// be active and the real focus does not move. sendEvent does not take ownership, which is why the
// event may live on the stack.
void SendFocus(QWidget* widget, QEvent::Type type) {
    QFocusEvent event(type, Qt::OtherFocusReason);
    QApplication::sendEvent(widget, &event);
}

} // namespace

// Drives the whole application through its widgets. Qt Test runs init() before and cleanup() after
// every test function, once per data row, so each run starts from a newly built application. A
// test queues the answers to the questions a command will ask, clicks or types, and then compares
// the settings, the widgets, the recorded requests and the saved file. Since commands run inside
// the click, answers must be queued before it.
class MainWindowTest : public QObject {
    Q_OBJECT

  private:
    // Owns the temporary folder, the scripted platform and the application. The two raw pointers
    // below borrow from it: init() sets them, and they must not be used once cleanup() has run.
    std::unique_ptr<AppUnderTest> fixture_;
    ScriptedPlatform* platform_ = nullptr;
    Application* app_ = nullptr;
    // Counts how often the application reported its end, so that a test can tell "not ended" from
    // "ended once" and from "ended twice".
    int ends_ = 0;
    int exitCode_ = -1;

    AppWindows& W() { return app_->Windows(); }
    // Uses at(), so an id without a widget throws here and does not put an empty entry into the
    // map.
    QWidget* Control(ControlId id) { return W().ById.at(id); }
    QString SettingsPath() const { return fixture_->Folder.filePath(QStringLiteral("VKZ.dat")); }

    // Returns the saved file with line n at index n - 1. A file that cannot be opened gives an
    // empty list, which makes a later comparison of lines fail. Latin-1 turns every byte into one
    // character, so no byte is lost or merged.
    QStringList SettingsLines() const {
        QFile file(SettingsPath());
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"));
    }

    // Create, with the save-file chooser cancelled and the clipboard question answered No.
    void CreateWithoutSaving() {
        // Both answers are queued before the click because the whole command, questions included,
        // runs inside click(). The cancelled file chooser comes first and the message second, as
        // the command asks them.
        platform_->SaveFileAnswers.push_back(std::nullopt);
        platform_->MessageAnswers.push_back(MessageAnswer::No);
        W().CreateButton->click();
    }

  private slots:
    void init() {
        // Cleared before the application is built, so that an end reported during construction is
        // still counted.
        ends_ = 0;
        // The callback only records the end; the test process itself keeps running, and the tests
        // look at ends_ afterwards.
        fixture_ = std::make_unique<AppUnderTest>([this](int code) {
            ++ends_;
            exitCode_ = code;
        });
        QVERIFY(fixture_->Folder.isValid());
        platform_ = &fixture_->Platform;
        app_ = fixture_->App.get();
        QVERIFY(!app_->Ended());
    }

    void cleanup() {
        // The application goes first while the platform is still alive, so a question asked during
        // its destruction is included in the check on the next line. After that the rest of the
        // fixture can go.
        fixture_->App.reset();
        QCOMPARE(platform_->Unscripted, 0);
        fixture_.reset();
    }

    // Checks the windows first, then every row of the control table against its widget, then a set
    // of literal values, and last the swatches and the font sample. It needs the untouched
    // start-up state, so nothing may be clicked or typed before or between these checks.
    void startUpShowsEveryControlAsTheTableSays() {
        QCOMPARE(W().MainWindow->windowTitle(), QStringLiteral("Cellweave " CELLWEAVE_VERSION));
        QCOMPARE(W().MainWindow->size(), QSize(680, 701));
        QVERIFY(W().MainWindow->isVisible());
        QVERIFY(!(W().MainWindow->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(!W().PreviewWindow->isVisible());
        QCOMPARE(W().PreviewWindow->windowTitle(), QStringLiteral("Preview"));
        QCOMPARE(W().PreviewWindow->size(), QSize(800, 600));
        QVERIFY(!W().ProgressWindow->isVisible());
        QCOMPARE(W().ProgressWindow->size(), QSize(320, 50));
        QVERIFY(W().ProgressWindow->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(!(W().ProgressWindow->windowFlags() & Qt::WindowCloseButtonHint));
        QCOMPARE(W().ProgressBar->value(), 0);
        QCOMPARE(W().StatusField->text(), QStringLiteral("Default settings loaded"));
        QCOMPARE(W().MainStatusBar->width(), 680);
        // QRect::bottom() is y + height - 1, so the last pixel row of the 701-pixel-high window is
        // 700. Together with the width above it, this pins the bar to the full lower edge.
        QCOMPARE(W().MainStatusBar->geometry().bottom(), 700);

        QWidget* previous = nullptr;
        for (const ControlRow& row : MainControls()) {
            QWidget* control = Control(row.Id);
            const QString name = QString::number(static_cast<int>(row.Id));
            const QRect box(row.Box.X, row.Box.Y, row.Box.W, row.Box.H);
            if (row.Kind == ControlKind::SwatchView) {
                // a view takes its image's size plus its 2-pixel sunken border
                QVERIFY2(control->geometry() == QRect(box.topLeft(), QSize(29, 29)),
                         qPrintable(name));
            } else {
                QVERIFY2(control->geometry() == box, qPrintable(name));
            }
            // A row without EnabledBy must be enabled. Otherwise the expected state follows the
            // check box the row names, as that box stands at start-up.
            const bool enabled =
                !row.EnabledBy || qobject_cast<QCheckBox*>(Control(*row.EnabledBy))->isChecked();
            QVERIFY2(control->isEnabled() == enabled, qPrintable(name));
            QCOMPARE(control->toolTip(), QString::fromUtf8(row.ToolTip));
            // A row whose Text is null has no caption to compare; contents of that kind are
            // checked further down by value.
            if (row.Text != nullptr) QCOMPARE(TextOf(control), QString::fromUtf8(row.Text));
            if (auto* spin = dynamic_cast<SpinField*>(control)) {
                // The bounds are measured by stepping, not read from a property, so this proves
                // what the arrows really do. ArrowRange puts the text back, which keeps the later
                // checks of the default values valid.
                QCOMPARE(ArrowRange(spin), std::make_pair(row.Minimum, row.Maximum));
            }
            if (row.Id != ControlId::FontSample) { // it shows the number font
                QCOMPARE(control->font().family(), QStringLiteral("Arial"));
                QCOMPARE(control->font().pointSize(), 12);
                QVERIFY(control->font().bold());
            }
            // creation order is stacking order: each control lies above the one before it
            if (previous != nullptr) {
                const auto siblings = W().MainWindow->children();
                // QObject keeps its children in the order they were added, so a smaller index
                // means created earlier and lying lower.
                QVERIFY2(siblings.indexOf(previous) < siblings.indexOf(control), qPrintable(name));
            }
            previous = control;
        }
        QCOMPARE(MainControls().size(), std::size_t{57});
        // ById holds five entries that have no row in the table. Loops over ById therefore cover
        // more widgets than loops over MainControls().
        QCOMPARE(W().ById.size(), std::size_t{57 + 5});

        // a few values pinned here, so that a wrong table cannot pass by agreeing with itself
        QCOMPARE(W().HexSideSpin->geometry(), QRect(240, 150, 60, 30));
        QCOMPARE(W().HexSideSpin->toolTip(), QStringLiteral("  min. = 5, max. = 600  "));
        QCOMPARE(ArrowRange(W().HexSideSpin), std::make_pair(5, 600));
        QCOMPARE(ArrowRange(W().StubSizeSpin), std::make_pair(5, 20));
        // Sideless and Center Markers are off at start-up, which is why their dependents must
        // begin disabled, here and for the Markers button below.
        QVERIFY(!W().StubSizeSpin->isEnabled() && !Control(ControlId::StubSizeLabel)->isEnabled());
        QCOMPARE(W().NumberingSchemeOptions[4]->text(), QStringLiteral("Column, Row"));
        QCOMPARE(W().NumberingSchemeOptions[4]->geometry(), QRect(400, 240, 130, 20));
        QCOMPARE(W().ColorButtons[3]->text(), QStringLiteral("Markers"));
        QCOMPARE(W().ColorButtons[3]->geometry(), QRect(285, 565, 80, 30));
        QVERIFY(!W().ColorButtons[3]->isEnabled() && !W().DotsOption->isEnabled());
        QCOMPARE(W().SwatchViews[3]->pos(), QPoint(365, 565));
        QCOMPARE(W().FontSample->toolTip(), QStringLiteral("  font sample  "));
        QCOMPARE(W().HelpButton->geometry(), QRect(590, 635, 60, 30));
        QCOMPARE(W().MapButton->geometry(), QRect(302, 12, 46, 30));
        QVERIFY(!W().MapButton->toolTip().isEmpty());
        QCOMPARE(Control(ControlId::NumberingFrame)->geometry(), QRect(350, 10, 300, 510));
        QCOMPARE(qobject_cast<QGroupBox*>(Control(ControlId::ColorsFrame))->title(),
                 QStringLiteral("Select Colors"));
        QCOMPARE(ValueOf(W().VerticalOption), QStringLiteral("Vertical (flat sides up)|1"));
        QCOMPARE(ValueOf(W().AntiAliasCheck), QStringLiteral("Anti-alias hex grid lines|1"));
        QCOMPARE(ValueOf(W().NumberingCheck), QStringLiteral("Hex Numbering|1"));
        QCOMPARE(ValueOf(W().CrosshairsOption), QStringLiteral("Crosshairs|0"));
        QCOMPARE(W().HexesPerColumnSpin->Text(), QStringLiteral("10"));
        QCOMPARE(W().NumberingGapField->text(), QStringLiteral("0"));
        QVERIFY(W().CreateButton->isDefault());
        QCOMPARE(app_->Settings().CurrentSettings(), DefaultSettings);

        // swatches in ColorIndex order, FontSample on the grey of a transparent background
        QVERIFY(SwatchIs(app_->Swatches().Swatch(ColorIndex::Line), MakeColor(0, 0, 0)));
        QVERIFY(SwatchHasMark(app_->Swatches().Swatch(ColorIndex::Background)));
        QVERIFY(SwatchIs(app_->Swatches().Swatch(ColorIndex::Number), MakeColor(64, 64, 64)));
        QVERIFY(SwatchIs(app_->Swatches().Swatch(ColorIndex::Marker), MakeColor(32, 32, 32)));
        QVERIFY(SwatchHasMark(app_->Swatches().Swatch(ColorIndex::NumberBack)));
        // A pixmap may come back in another pixel format, and QImage's comparison treats images of
        // different formats as unequal. Hence the conversion before comparing.
        const QImage shown = W().SwatchViews[1]->pixmap().toImage();
        QCOMPARE(shown.convertToFormat(QImage::Format_RGB32),
                 ToQImage(app_->Swatches().Swatch(ColorIndex::Background)));
        // The colour group is named because a palette keeps separate colours for active, inactive
        // and disabled widgets. Without it the result would depend on the widget's state at that
        // moment.
        QCOMPARE(W().FontSample->palette().color(QPalette::Active, QPalette::Base),
                 ToQColor(SwatchGrey));
        QCOMPARE(W().FontSample->palette().color(QPalette::Active, QPalette::Text),
                 QColor(64, 64, 64));
        QCOMPARE(W().FontSample->font().family(), QStringLiteral("Arial Narrow"));
        QCOMPARE(W().FontSample->font().pointSize(), 8);
        QVERIFY(app_->Swatches().NumberFont() != nullptr);
    }

    // Walks Qt's focus chain from the first focusable control and demands that the stops come in
    // the order of the table's rows.
    void tabOrderFollowsTheTable() {
        std::vector<QWidget*> expected;
        for (const ControlRow& row : MainControls()) {
            QWidget* control = Control(row.Id);
            if (control->focusPolicy() & Qt::TabFocus) expected.push_back(control);
        }
        // Guards against a nearly empty list, with which the loop below would pass without
        // checking much. It also makes the call of front() valid.
        QVERIFY(expected.size() > 30);
        QWidget* at = expected.front();
        for (std::size_t i = 1; i < expected.size(); ++i) {
            QWidget* next = at->nextInFocusChain();
            // The chain contains every widget of the window, labels and frames included. Those
            // that neither take Tab nor hand their focus to a proxy are stepped over.
            while (next->focusProxy() == nullptr && !(next->focusPolicy() & Qt::TabFocus)) {
                next = next->nextInFocusChain();
            }
            // a spin field's editor stands in the chain for its field
            if (next->parentWidget() == expected[i] && expected[i]->focusProxy() == next) {
                next = expected[i];
            }
            QCOMPARE(next, expected[i]);
            // The walk goes on from the widget that really holds the focus. Starting from a spin
            // field itself could lead straight to its own editor instead of the next control.
            at = expected[i]->focusProxy() != nullptr ? expected[i]->focusProxy() : expected[i];
        }
    }

    // Each row names a check box and the complete list of controls that must follow it. The test
    // treats every control not listed as one that must not change, so a new dependent has to be
    // added here as well.
    void checkBoxesEnableTheirDependents_data() {
        QTest::addColumn<int>("check");
        QTest::addColumn<QList<int>>("dependents");
        using Id = ControlId;
        // Converts the ids to plain int, a type that QTest's data columns accept without a
        // meta-type registration.
        auto ids = [](std::initializer_list<Id> list) {
            QList<int> out;
            for (Id id : list) out << static_cast<int>(id);
            return out;
        };
        QTest::newRow("markers") << int(Id::CenterMarkersCheck)
                                 << ids({Id::DotsOption, Id::CrosshairsOption,
                                         Id::MarkerColorButton});
        QTest::newRow("sideless") << int(Id::SidelessCheck)
                                  << ids({Id::StubSizeSpin, Id::StubSizeLabel});
        QTest::newRow("numbering")
            << int(Id::NumberingCheck)
            << ids({Id::NumberingSchemeOption1, Id::NumberingSchemeOption2,
                    Id::NumberingSchemeOption3, Id::NumberingSchemeOption4,
                    Id::NumberingSchemeOption5, Id::NumberingSchemeOption6,
                    Id::NumbersAtBottomCheck, Id::FontButton, Id::FontSample, Id::FirstRowField,
                    Id::FirstRowLabel, Id::FirstColumnField, Id::FirstColumnLabel,
                    Id::NumberingGapField, Id::NumberingGapLabel, Id::NumberColorButton,
                    Id::NumberBackColorButton});
    }

    void checkBoxesEnableTheirDependents() {
        QFETCH(int, check);
        QFETCH(QList<int>, dependents);
        auto* box = qobject_cast<QCheckBox*>(Control(static_cast<ControlId>(check)));
        std::map<QWidget*, bool> before;
        // The state before the first click is what every control that does not depend on this box
        // must keep through both rounds.
        for (const auto& [id, widget] : W().ById) before[widget] = widget->isEnabled();
        // Two rounds cover both directions whatever the box starts with: Hex Numbering goes off
        // and on again, the other two go on and then off.
        for (int round = 0; round < 2; ++round) {
            // Clicks 8 pixels from the left edge, on the indicator. A check box reacts only within
            // its indicator and label, so the default click in the middle of a wide box could
            // miss.
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
            const bool on = box->isChecked();
            for (const auto& [id, widget] : W().ById) {
                const bool dependent = dependents.contains(static_cast<int>(id));
                // A listed control must equal the box's new state, and any other control its state
                // from before the test.
                QVERIFY2(widget->isEnabled() == (dependent ? on : before[widget]),
                         qPrintable(QString::number(static_cast<int>(id))));
            }
        }
    }

    // Typed text is stored as the number it parses to, without the clamping that the arrows apply.
    // Text with no leading number gives 0.
    void spinBoxesStoreTypedTextAsParsed_data() {
        QTest::addColumn<int>("spin");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("stored");
        const int side = int(ControlId::HexSideSpin);
        const int row = int(ControlId::HexesPerRowSpin);
        const int column = int(ControlId::HexesPerColumnSpin);
        const int thick = int(ControlId::LineThicknessSpin);
        // The range of this spin is 5 to 600, yet a typed 700 is stored as 700, since the bounds
        // hold for the arrows alone.
        QTest::newRow("above the arrows' range") << side << "700" << 700;
        QTest::newRow("empty") << row << "" << 0;
        // Parsing stops at the first character that does not belong to the number: "12x" keeps the
        // 12 and drops the x.
        QTest::newRow("trailing junk") << column << "12x" << 12;
        QTest::newRow("negative") << thick << "-3" << -3;
        // A leading dollar sign marks hexadecimal digits: 2 * 16 + 0 = 32.
        QTest::newRow("hexadecimal") << side << "$20" << 32;
        QTest::newRow("letters only") << row << "abc" << 0;
    }

    void spinBoxesStoreTypedTextAsParsed() {
        QFETCH(int, spin);
        QFETCH(QString, typed);
        QFETCH(int, stored);
        auto* field = dynamic_cast<SpinField*>(Control(static_cast<ControlId>(spin)));
        Type(field->Editor(), typed);
        // The editor must keep exactly what was typed; parsing affects the stored number and never
        // rewrites the text.
        QCOMPARE(field->Text(), typed);
        const GridSettings s = app_->Settings().Stored();
        // Pairs each spin's id with the setting it feeds, so that one test body serves all rows. A
        // row for a further spin needs an entry here, or at() throws.
        const std::map<int, int> got{{int(ControlId::HexSideSpin), s.HexSide},
                                     {int(ControlId::HexesPerRowSpin), s.HexesPerRow},
                                     {int(ControlId::HexesPerColumnSpin), s.HexesPerColumn},
                                     {int(ControlId::LineThicknessSpin), s.LineThickness}};
        QCOMPARE(got.at(spin), stored);
    }

    void spinArrowsStepWithinTheRange() {
        SpinField* side = W().HexSideSpin;
        // One below the upper bound, so the first click reaches 600 and the second has to stay
        // there.
        Type(side->Editor(), "599");
        QTest::mouseClick(side->UpButton(), Qt::LeftButton);
        QCOMPARE(side->Text(), QStringLiteral("600"));
        QTest::mouseClick(side->UpButton(), Qt::LeftButton);
        QCOMPARE(side->Text(), QStringLiteral("600"));
        QCOMPARE(app_->Settings().Stored().HexSide, 600);
        Type(side->Editor(), "700");
        QCOMPARE(app_->Settings().Stored().HexSide, 700);
        // One down from a typed 700 would be 699, which the clamp turns into 600. The next click
        // then moves by one as usual, to 599.
        QTest::mouseClick(side->DownButton(), Qt::LeftButton);
        QCOMPARE(side->Text(), QStringLiteral("600"));
        QTest::mouseClick(side->DownButton(), Qt::LeftButton);
        QCOMPARE(side->Text(), QStringLiteral("599"));
        QCOMPARE(app_->Settings().Stored().HexSide, 599);

        // read-only: typing is refused, the arrows go from 5 to 20
        SpinField* stub = W().StubSizeSpin;
        // The stub spin is disabled until Sideless is checked, and a disabled widget ignores
        // clicks.
        QTest::mouseClick(W().SidelessCheck, Qt::LeftButton, {}, QPoint(8, 10));
        QVERIFY(stub->isEnabled());
        QTest::keyClicks(stub->Editor(), "7");
        QCOMPARE(stub->Text(), QStringLiteral("10"));
        // Starting at 10, fifteen clicks would reach 25 without the upper bound of 20. The twenty
        // clicks down below would likewise reach 0 but stop at 5.
        for (int i = 0; i < 15; ++i) QTest::mouseClick(stub->UpButton(), Qt::LeftButton);
        QCOMPARE(stub->Text(), QStringLiteral("20"));
        for (int i = 0; i < 20; ++i) QTest::mouseClick(stub->DownButton(), Qt::LeftButton);
        QCOMPARE(stub->Text(), QStringLiteral("5"));
        QCOMPARE(app_->Settings().CurrentSettings().StubSize, 5);
    }

    // The text on screen and the setting are separate columns because they can differ: an empty
    // field stays empty on screen while the setting reads "1".
    void firstRowAndColumnFieldsTakeCapitals_data() {
        QTest::addColumn<bool>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("stored");
        // Small letters become capitals while they are typed, so screen and setting both get "A7".
        QTest::newRow("a7") << false << "a7"
                            << "A7"
                            << "A7";
        QTest::newRow("digits") << true << "12"
                                << "12"
                                << "12";
        // The minus is refused as a first character and leaves the field empty, for which the
        // setting falls back to "1".
        QTest::newRow("leading minus") << false << "-"
                                       << ""
                                       << "1";
        QTest::newRow("leading blank") << true << " "
                                       << ""
                                       << "1";
        // typed key by key: the minus empties the field, the digit after it is accepted
        QTest::newRow("minus then digit") << false << "-5"
                                          << "5"
                                          << "5";
        QTest::newRow("emptied") << true << ""
                                 << ""
                                 << "1";
    }

    void firstRowAndColumnFieldsTakeCapitals() {
        QFETCH(bool, column);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, stored);
        TextField* field = column ? W().FirstColumnField : W().FirstRowField;
        Type(field, typed);
        QCOMPARE(field->text(), shown);
        // Read through CurrentSettings(), where an empty field shows up as "1".
        const GridSettings s = app_->Settings().CurrentSettings();
        QCOMPARE(QString::fromStdString(column ? s.FirstColumn : s.FirstRow), stored);
    }

    void firstFieldValidatesOnFocusChanges() {
        TextField* field = W().FirstRowField;
        // Gives the stored value a known starting point, "B", against which the refused text below
        // can be recognised.
        Type(field, "b");
        QCOMPARE(app_->Settings().Stored().FirstRow, std::string("B"));
        // a text the user did not type is checked when the field gains or loses the focus
        for (QEvent::Type type : {QEvent::FocusIn, QEvent::FocusOut}) {
            // Text set from code does not pass through the typing rules, so the small letter stays
            // and nothing is stored yet. The focus event then refuses it, empties the field and
            // leaves the stored "B" alone.
            field->SetText(QStringLiteral("x9"));
            QCOMPARE(app_->Settings().Stored().FirstRow, std::string("B"));
            SendFocus(field, type);
            QCOMPARE(field->text(), QString());
            QCOMPARE(app_->Settings().Stored().FirstRow, std::string("B"));
            // The opposite case: a valid text set from code is accepted at the same event and only
            // then reaches the stored value.
            field->SetText(QStringLiteral("Q"));
            SendFocus(field, type);
            QCOMPARE(app_->Settings().Stored().FirstRow, std::string("Q"));
            // Puts "B" back, so that the round with the other focus event starts from the same
            // state.
            Type(field, "B");
        }
    }

    void gapFieldTakesDigitsOnly() {
        // The letter, the minus and the blank are dropped as they are typed and the digits close
        // up, which leaves 123.
        Type(W().NumberingGapField, "1a-2 3");
        QCOMPARE(W().NumberingGapField->text(), QStringLiteral("123"));
        QCOMPARE(app_->Settings().Stored().NumberingGap, 123);
        QCOMPARE(app_->Settings().CurrentSettings().NumberingGap, 123);
    }

    void optionsSetTheirStoredValuesWithinTheirGroup() {
        // The click lands near the left edge, on the option's indicator, for the same reason as
        // with the check boxes.
        QTest::mouseClick(W().HorizontalOption, Qt::LeftButton, {}, QPoint(8, 15));
        QTest::mouseClick(W().NumberingSchemeOptions[4], Qt::LeftButton, {}, QPoint(8, 10));
        QCOMPARE(app_->Settings().Stored().Orientation, Orientation::Horizontal);
        QCOMPARE(app_->Settings().Stored().NumberingScheme, NumberingScheme::ColumnCommaRow);
        // Options exclude each other within their own button group, so Vertical must have gone off
        // without being clicked.
        QVERIFY(!W().VerticalOption->isChecked());
        QVERIFY(!W().NumberingSchemeOptions[0]->isChecked());
        QVERIFY(W().DotsOption->isChecked()); // another group
    }

    void defaultRestoresEverythingAfterChanges() {
        // Records text and enabled state of every widget before anything is touched. This is what
        // Default must bring back.
        std::map<ControlId, std::pair<QString, bool>> startUp;
        for (const auto& [id, widget] : W().ById)
            startUp[id] = {ValueOf(widget), widget->isEnabled()};
        Type(W().HexSideSpin->Editor(), "70");
        Type(W().FirstRowField, "c");
        Type(W().NumberingGapField, "4");
        QTest::mouseClick(W().HorizontalOption, Qt::LeftButton, {}, QPoint(8, 15));
        // Toggling these boxes also switches on the controls used next: Crosshairs needs the
        // markers box, and the stub spin needs Sideless.
        for (QCheckBox* box : {W().AntiAliasCheck, W().SidelessCheck, W().CenterMarkersCheck,
                               W().NumberingCheck, W().IndentFirstCheck}) {
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        }
        QTest::mouseClick(W().CrosshairsOption, Qt::LeftButton, {}, QPoint(8, 10));
        QTest::mouseClick(W().StubSizeSpin->UpButton(), Qt::LeftButton);
        platform_->ColorAnswers = {MakeColor(1, 2, 3), MakeColor(9, 8, 7)};
        W().ColorButtons[1]->click();
        W().ColorButtons[4]->click();
        QVERIFY(!SwatchHasMark(app_->Swatches().Swatch(ColorIndex::Background)));
        // The loop above switched the numbering off, and the font button is disabled without it.
        // This click brings it back, or the font choice would never be asked for.
        QTest::mouseClick(W().NumberingCheck, Qt::LeftButton, {}, QPoint(8, 10));
        platform_->FontAnswers = {
            FontChoice{"DejaVu Sans", 120, MakeColor(200, 0, 0), 700, true, false, false}};
        W().FontButton->click();
        // Makes sure the steps above changed something; otherwise the comparison after Default
        // would prove nothing.
        QVERIFY(app_->Settings().CurrentSettings() != DefaultSettings);

        W().DefaultButton->click();
        QCOMPARE(app_->Settings().CurrentSettings(), DefaultSettings);
        for (const auto& [id, widget] : W().ById) {
            QCOMPARE(ValueOf(widget), startUp[id].first);
            QVERIFY2(widget->isEnabled() == startUp[id].second,
                     qPrintable(QString::number(static_cast<int>(id))));
        }
        QVERIFY(SwatchHasMark(app_->Swatches().Swatch(ColorIndex::Background)));
        QVERIFY(SwatchHasMark(app_->Swatches().Swatch(ColorIndex::NumberBack)));
        QVERIFY(SwatchIs(app_->Swatches().Swatch(ColorIndex::Number), MakeColor(64, 64, 64)));
        QCOMPARE(W().FontSample->palette().color(QPalette::Active, QPalette::Base),
                 ToQColor(SwatchGrey));
        QCOMPARE(W().FontSample->font().family(), QStringLiteral("Arial Narrow"));
        QVERIFY(!W().FontSample->font().bold());
        QCOMPARE(W().StatusField->text(), QStringLiteral("Default settings loaded"));
        // the font chooser still remembers the last style
        QCOMPARE(app_->Swatches().RememberedStyle().Weight, 700);
        QVERIFY(app_->Swatches().RememberedStyle().Italic);
    }

    // Each key acts as a click on its button, seen by what that command asks or shows.
    void keyboardShortcutsActLikeTheirButtons() {
        // F1 needs a document to open, and the path is relative to the working directory. An empty
        // file is enough, since the scripted platform only records the request.
        QDir().mkpath(QStringLiteral("Help"));
        QFile help(QStringLiteral("Help/Help.pdf"));
        QVERIFY(help.open(QIODevice::WriteOnly));
        help.close();
        W().MainWindow->show();
        W().MainWindow->activateWindow();
        // Keyboard shortcuts fire only in the active window, and activation may arrive later
        // through the window system, so the test waits for it.
        QVERIFY(QTest::qWaitForWindowActive(W().MainWindow));
        ScriptedPlatform& p = *platform_;
        // Each case queues its answers, sends its keys and then looks for the trace its command
        // leaves. The order matters: Ctrl+S writes the file that Ctrl+O reads afterwards.
        const struct {
            const char* name;
            QKeyCombination keys;
            std::function<void()> script;
            std::function<bool()> acted;
        } cases[] = {
            {"Ctrl+S", Qt::CTRL | Qt::Key_S, [] {},
             [this] {
                 return W().StatusField->text() ==
                        QStringLiteral("Settings saved to disk: ") + SettingsPath();
             }},
            {"Ctrl+O", Qt::CTRL | Qt::Key_O, [] {},
             [this] {
                 return W().StatusField->text() ==
                        QStringLiteral("Settings loaded from disk: ") + SettingsPath();
             }},
            {"Ctrl+Return", Qt::CTRL | Qt::Key_Return,
             [&p] {
                 // Create asks for a file name and, once that is cancelled, a second question.
                 // Both need an answer, although only the first request is checked.
                 p.SaveFileAnswers.push_back(std::nullopt);
                 p.MessageAnswers.push_back(MessageAnswer::No);
             },
             [&p] { return p.SaveFileRequests.size() == 1; }},
            {"Ctrl+P", Qt::CTRL | Qt::Key_P,
             [&p] {
                 p.TextAnswers.push_back(std::nullopt); // cancelled, and not tried again
                 p.MessageAnswers.push_back(MessageAnswer::No);
             },
             [&p] { return p.TextRequests.size() == 1; }},
            {"F1", QKeyCombination(Qt::Key_F1), [] {},
             [&p] { return p.OpenedDocuments.size() == 1; }},
            {"Ctrl+Q", Qt::CTRL | Qt::Key_Q,
             [&p] { p.MessageAnswers.push_back(MessageAnswer::No); },
             [&p] {
                 return !p.Messages.empty() && p.Messages.back().Buttons != MessageButtons::Ok;
             }},
        };
        for (const auto& c : cases) {
            c.script();
            QTest::keyClick(W().MainWindow, c.keys.key(), c.keys.keyboardModifiers());
            QVERIFY2(c.acted(), c.name);
        }
        QCOMPARE(ends_, 0); // the quit question was answered No
    }

    void savingAfterStartUpWritesTheDefaultFile() {
        W().SaveButton->click();
        QCOMPARE(W().StatusField->text(),
                 QStringLiteral("Settings saved to disk: ") + SettingsPath());
        QFile file(SettingsPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // Compares the bytes with the formatter's own output, so line ends and the text kept
        // beside each number count as well, not just the values read back.
        QCOMPARE(bytes.toStdString(), FormatSettingsFile(MakeSettingsFile(DefaultSettings)));
        // Literal lines, so that a mistake in the formatter cannot hide behind itself. They are
        // the stored orientation, the Vertical and Horizontal options, and the hex side as a
        // number and as text.
        QVERIFY(bytes.startsWith("1\r\n1\r\n0\r\n44\r\n44\r\n"));
    }

    void saveThenLoadGivesBackEverySetting() {
        // With trailing junk the number 12 and the text "12x" differ, and both have to survive the
        // file.
        Type(W().HexSideSpin->Editor(), "12x");
        Type(W().HexesPerRowSpin->Editor(), "3");
        Type(W().FirstColumnField, "d5");
        Type(W().NumberingGapField, "2");
        QTest::mouseClick(W().HorizontalOption, Qt::LeftButton, {}, QPoint(8, 15));
        // Has to come before Crosshairs and the Markers colour button below, which are disabled
        // until the markers are on.
        QTest::mouseClick(W().CenterMarkersCheck, Qt::LeftButton, {}, QPoint(8, 10));
        QTest::mouseClick(W().CrosshairsOption, Qt::LeftButton, {}, QPoint(8, 10));
        QTest::mouseClick(W().NumberingSchemeOptions[3], Qt::LeftButton, {}, QPoint(8, 10));
        QTest::mouseClick(W().NumbersAtBottomCheck, Qt::LeftButton, {}, QPoint(8, 10));
        platform_->ColorAnswers = {MakeColor(10, 20, 30), MakeColor(40, 50, 60)};
        W().ColorButtons[1]->click();
        W().ColorButtons[3]->click();
        platform_->FontAnswers = {
            FontChoice{"DejaVu Sans", 95, MakeColor(0, 0, 255), 400, true, true, false}};
        W().FontButton->click();
        const GridSettings changed = app_->Settings().CurrentSettings();
        std::map<ControlId, QString> shown;
        for (const auto& [id, widget] : W().ById) shown[id] = ValueOf(widget);
        // The pixels are copied because Swatch() returns a reference to an image that Default and
        // Load draw anew.
        std::array<std::vector<Color>, ColorCount> swatches;
        for (int i = 0; i < ColorCount; ++i) {
            const RasterImage& s = app_->Swatches().Swatch(static_cast<ColorIndex>(i));
            swatches[i].assign(s.Pixels(), s.Pixels() + s.PixelCount());
        }
        const QFont sampleFont = W().FontSample->font();
        const QPalette samplePalette = W().FontSample->palette();

        W().SaveButton->click();
        // Default between saving and loading wipes the changes, so whatever is right afterwards
        // must have come from the file.
        W().DefaultButton->click();
        QCOMPARE(app_->Settings().CurrentSettings(), DefaultSettings);
        W().LoadButton->click();

        QCOMPARE(W().StatusField->text(),
                 QStringLiteral("Settings loaded from disk: ") + SettingsPath());
        QCOMPARE(app_->Settings().CurrentSettings(), changed);
        QCOMPARE(changed.HexSide, 12);
        // The chosen font had weight 400, italic and underline set and strike-out clear, hence
        // these two flags and no Bold.
        QCOMPARE(changed.NumberFont.Style, int(Italic | Underline));
        for (const auto& [id, widget] : W().ById) QCOMPARE(ValueOf(widget), shown[id]);
        for (int i = 0; i < ColorCount; ++i) {
            const RasterImage& s = app_->Swatches().Swatch(static_cast<ColorIndex>(i));
            // This form of std::equal takes the length from the first range alone, so it relies on
            // the swatch keeping its size between the two snapshots.
            QVERIFY(std::equal(s.Pixels(), s.Pixels() + s.PixelCount(), swatches[i].begin()));
        }
        QCOMPARE(W().FontSample->font(), sampleFont);
        QCOMPARE(W().FontSample->palette().color(QPalette::Active, QPalette::Base),
                 samplePalette.color(QPalette::Active, QPalette::Base));
        QCOMPARE(W().FontSample->palette().color(QPalette::Active, QPalette::Text),
                 QColor(0, 0, 255));
        QVERIFY(W().DotsOption->isEnabled()); // the markers rule ran after loading
    }

    // Every bound control moved away from its default as a user would, to the sample settings
    // the settings file's tests use, in an order that keeps each control enabled while it is
    // set: the numbering, which the sample keeps on, goes off last. Options of a group change
    // with the one clicked.
    void everyBoundControlReachesTheSettingsAndTheFile() {
        const GridSettings sample = CustomSettings();
        // The colours and the number font have choosers of their own.
        GridSettings expected = sample;
        // Nothing in this test opens the colour or font choosers, so those parts must still be at
        // their defaults at the end.
        expected.Colors = DefaultSettings.Colors;
        expected.NumberFont = DefaultSettings.NumberFont;
        expected.Numbering = false;

        // One user action: which control to operate and what to enter. Buttons and options are
        // simply clicked and leave Input empty.
        struct UserChange {
            ControlId Id;
            QString Input; // typed text; for the arrows-only spin, up-arrow clicks
        };
        using Id = ControlId;
        const auto number = [](std::int32_t value) { return QString::number(value); };
        // The order carries the dependencies: CenterMarkersCheck precedes CrosshairsOption, and
        // SidelessCheck precedes StubSizeSpin. Hex Numbering is cleared last, because that
        // disables the scheme options and the numbering fields.
        const std::vector<UserChange> changes{
            {Id::HorizontalOption, {}},
            // trailing junk: the file keeps the text as typed beside the number
            {Id::HexSideSpin, number(sample.HexSide) + "x"},
            {Id::HexesPerRowSpin, number(sample.HexesPerRow)},
            {Id::HexesPerColumnSpin, number(sample.HexesPerColumn)},
            {Id::AntiAliasCheck, {}},
            {Id::IndentFirstCheck, {}},
            {Id::LineThicknessSpin, number(sample.LineThickness)},
            {Id::CenterMarkersCheck, {}},
            {Id::CrosshairsOption, {}},
            {Id::SidelessCheck, {}},
            {Id::StubSizeSpin, number(sample.StubSize - DefaultSettings.StubSize)},
            {Id::NumberingSchemeOption4, {}},
            {Id::NumbersAtBottomCheck, {}},
            // typed in small letters, shown and kept in capitals
            {Id::FirstRowField, QString::fromStdString(sample.FirstRow).toLower()},
            {Id::FirstColumnField, QString::fromStdString(sample.FirstColumn).toLower()},
            {Id::NumberingGapField, number(sample.NumberingGap)},
            {Id::NumberingCheck, {}},
        };
        // Proves the list complete: a row with a binding must appear in it unless it is an option,
        // which changes along with another of its group. A bound control added to the table fails
        // here until the list covers it.
        for (const ControlRow& row : MainControls()) {
            const bool changed = std::any_of(changes.begin(), changes.end(),
                                             [&](const UserChange& c) { return c.Id == row.Id; });
            // std::monostate as the binding means that the row is tied to no setting, so there is
            // nothing to change.
            QVERIFY2(std::holds_alternative<std::monostate>(row.Bind) || changed ||
                         row.Kind == ControlKind::Option,
                     qPrintable(QString::number(static_cast<int>(row.Id))));
        }
        for (const UserChange& change : changes) {
            QWidget* control = Control(change.Id);
            // click() on a disabled button does nothing and reports nothing, so a wrong order in
            // the list has to be caught here.
            QVERIFY2(control->isEnabled(), qPrintable(QString::number(int(change.Id))));
            if (auto* button = qobject_cast<QAbstractButton*>(control)) {
                button->click();
            } else if (auto* spin = dynamic_cast<SpinField*>(control);
                       spin != nullptr && spin->Editor()->isReadOnly()) {
                // For the read-only spin the input is a number of clicks, not a value. From the
                // default of 10, a sample value of 15 takes 15 - 10 = 5 clicks.
                for (int i = 0; i < change.Input.toInt(); ++i) {
                    QTest::mouseClick(spin->UpButton(), Qt::LeftButton);
                }
            } else if (spin != nullptr) {
                // The variable declared in the condition above is still in scope here and in the
                // last branch, where it is null and the control must be a line edit.
                Type(spin->Editor(), change.Input);
            } else {
                Type(qobject_cast<QLineEdit*>(control), change.Input);
            }
        }

        QCOMPARE(app_->Settings().CurrentSettings(), expected);

        std::map<ControlId, std::pair<QString, bool>> shown;
        for (const auto& [id, widget] : W().ById)
            shown[id] = {ValueOf(widget), widget->isEnabled()};
        W().SaveButton->click();
        QCOMPARE(W().StatusField->text(),
                 QStringLiteral("Settings saved to disk: ") + SettingsPath());
        // Only the part after the thirtieth line is used, where the file must still match a file
        // of default settings.
        const QStringList defaults =
            QString::fromStdString(FormatSettingsFile(MakeSettingsFile(DefaultSettings)))
                .split("\r\n");
        // lines 1 to 30; the colours and the number font after them are not controls
        const QStringList lines{"2", "0", "1", "120", "120x", "33", "33", "7", "7",  "0",
                                "1", "1", "0", "1",   "1",    "15", "3",  "3", "0",  "4",
                                "0", "0", "0", "1",   "0",    "0",  "1",  "A", "05", "2"};
        QCOMPARE(SettingsLines().mid(0, 30), lines);
        QCOMPARE(SettingsLines().mid(30), defaults.mid(30));

        W().DefaultButton->click();
        QCOMPARE(app_->Settings().CurrentSettings(), DefaultSettings);
        W().LoadButton->click();
        QCOMPARE(app_->Settings().CurrentSettings(), expected);
        for (const auto& [id, widget] : W().ById) {
            const QString name = QString::number(static_cast<int>(id));
            QVERIFY2(ValueOf(widget) == shown[id].first, qPrintable(name + " " + ValueOf(widget)));
            // Compared after loading too, which shows that the rules tying controls to their check
            // boxes ran on the loaded state.
            QVERIFY2(widget->isEnabled() == shown[id].second, qPrintable(name));
        }
    }

    // The line numbers count from 1 as in the file. All lines of the group are given along with
    // the expected one, so the test can also demand 0 for the options not chosen.
    void eachOptionIsSavedOnItsOwnLine_data() {
        QTest::addColumn<int>("option");
        QTest::addColumn<int>("line");
        QTest::addColumn<QList<int>>("groupLines");
        using Id = ControlId;
        const QList<int> orientation{2, 3};
        const QList<int> marker{13, 14};
        const QList<int> scheme{21, 22, 23, 24, 25, 26};
        QTest::newRow("Vertical") << int(Id::VerticalOption) << 2 << orientation;
        QTest::newRow("Horizontal") << int(Id::HorizontalOption) << 3 << orientation;
        QTest::newRow("Dots") << int(Id::DotsOption) << 13 << marker;
        QTest::newRow("Crosshairs") << int(Id::CrosshairsOption) << 14 << marker;
        QTest::newRow("scheme 1") << int(Id::NumberingSchemeOption1) << 21 << scheme;
        QTest::newRow("scheme 2") << int(Id::NumberingSchemeOption2) << 22 << scheme;
        QTest::newRow("scheme 3") << int(Id::NumberingSchemeOption3) << 23 << scheme;
        QTest::newRow("scheme 4") << int(Id::NumberingSchemeOption4) << 24 << scheme;
        QTest::newRow("scheme 5") << int(Id::NumberingSchemeOption5) << 25 << scheme;
        QTest::newRow("scheme 6") << int(Id::NumberingSchemeOption6) << 26 << scheme;
    }

    // Another option of the group is clicked first, so that the one under test changes.
    void eachOptionIsSavedOnItsOwnLine() {
        QFETCH(int, option);
        QFETCH(int, line);
        QFETCH(QList<int>, groupLines);
        // Dots and Crosshairs are disabled without the markers, and click() would then have no
        // effect. For the other groups this step makes no difference.
        W().CenterMarkersCheck->click();
        auto* button = qobject_cast<QAbstractButton*>(Control(static_cast<ControlId>(option)));
        for (QAbstractButton* other : button->group()->buttons()) {
            if (other != button) {
                other->click();
                break;
            }
        }
        // Confirms that the other option's click cleared this one, so the click that follows is a
        // real change even for options that are on by default.
        QVERIFY(!button->isChecked());
        button->click();
        W().SaveButton->click();
        const QStringList lines = SettingsLines();
        for (int at : groupLines) {
            // The file's lines count from 1 and the list from 0. value() gives an empty string
            // past the end, so a file that is too short fails the comparison instead of reading
            // out of range.
            QCOMPARE(lines.value(at - 1), at == line ? QStringLiteral("1") : QStringLiteral("0"));
        }
        // Puts the group back to its defaults, so the checked option seen below must come from the
        // file.
        W().DefaultButton->click();
        W().LoadButton->click();
        for (QAbstractButton* each : button->group()->buttons()) {
            QCOMPARE(each->isChecked(), each == button);
        }
    }

    void loadKeepsStoredValuesAndControlsApart() {
        // The file records the stored settings and the state of the controls separately. This test
        // makes the two disagree and checks that loading keeps both sides without levelling them.
        SettingsFile file = MakeSettingsFile(DefaultSettings);
        file.Stored.Orientation = Orientation::Horizontal; // lines 2 and 3 still say Vertical
        file.Stored.HexSide = 30;                          // line 5 still says 44
        file.Controls.CenterMarkersCheck = true;
        file.Controls.NumberingCheck = false;
        file.Stored.Colors[1] = MakeColor(255, 0, 0);
        QVERIFY(SaveSettingsFile(SettingsPath().toStdString(), file));
        W().LoadButton->click();

        QVERIFY(W().VerticalOption->isChecked());
        QVERIFY(!W().HorizontalOption->isChecked());
        // The options show Vertical from the control lines while the setting is Horizontal from
        // the stored value. The hex side splits the same way, with 44 on screen and 30 stored.
        QCOMPARE(app_->Settings().CurrentSettings().Orientation, Orientation::Horizontal);
        QCOMPARE(W().HexSideSpin->Text(), QStringLiteral("44"));
        QCOMPARE(app_->Settings().CurrentSettings().HexSide, 30);
        // The loaded check boxes must take their dependents along: markers on enables Dots and the
        // Markers button, numbering off disables the font button and the gap field.
        QVERIFY(W().DotsOption->isEnabled() && W().ColorButtons[3]->isEnabled());
        QVERIFY(!W().FontButton->isEnabled() && !W().NumberingGapField->isEnabled());
        QVERIFY(SwatchIs(app_->Swatches().Swatch(ColorIndex::Background), MakeColor(255, 0, 0)));
        QVERIFY(SwatchHasMark(app_->Swatches().Swatch(ColorIndex::NumberBack)));
        QCOMPARE(W().FontSample->palette().color(QPalette::Active, QPalette::Base),
                 QColor(255, 0, 0));
        // the disagreement renders as the stored value says: a horizontal grid is wider than high
        CreateWithoutSaving();
        QVERIFY(app_->Output().GridImage() != nullptr);
        // Only the width is kept and not the image pointer, since the second Create replaces the
        // grid.
        const int horizontalWidth = app_->Output().GridImage()->Width();
        // Vertical is already checked on screen, so this click changes no check state. The stored
        // orientation must change all the same, which means the control has to react to the click
        // itself and not to a toggle.
        W().VerticalOption->click();
        CreateWithoutSaving();
        QVERIFY(app_->Output().GridImage()->Width() != horizontalWidth);
    }

    void loadOfAFontThatIsMissingWarnsAndGoesOn() {
        SettingsFile file = MakeSettingsFile(DefaultSettings);
        file.Stored.NumberFont.Face = "No Such Face Anywhere";
        // A second value away from its default, to prove that loading continued past the missing
        // font.
        file.Stored.HexesPerRow = 4;
        QVERIFY(SaveSettingsFile(SettingsPath().toStdString(), file));
        W().LoadButton->click();
        QCOMPARE(platform_->Messages.size(), std::size_t{1});
        QCOMPARE(platform_->Messages[0].Title, std::string("Error"));
        QCOMPARE(platform_->Messages[0].Text,
                 std::string("That font is not present on the system: \"No Such Face Anywhere\""));
        // Without the face there is no usable number font, so code that draws numbers has to cope
        // with null here.
        QVERIFY(app_->Swatches().NumberFont() == nullptr);
        QCOMPARE(app_->Settings().CurrentSettings().HexesPerRow, 4);
        QCOMPARE(W().StatusField->text(),
                 QStringLiteral("Settings loaded from disk: ") + SettingsPath());
    }

    void loadAndSaveFailuresChangeNothing() {
        // Moves one setting off its default, so that a failed load which quietly reset everything
        // would be noticed.
        Type(W().HexSideSpin->Editor(), "50");
        const GridSettings before = app_->Settings().CurrentSettings();
        W().LoadButton->click(); // there is no file yet
        QCOMPARE(platform_->Messages.size(), std::size_t{1});
        QCOMPARE(platform_->Messages[0].Title, std::string("Error"));
        QVERIFY(QString::fromStdString(platform_->Messages[0].Text).contains("VKZ.dat"));
        QCOMPARE(app_->Settings().CurrentSettings(), before);
        // The status line still shows the start-up message, because a failed load must not
        // announce success.
        QCOMPARE(W().StatusField->text(), QStringLiteral("Default settings loaded"));

        // a folder where the file should be: nothing can be written there
        QVERIFY(QDir(fixture_->Folder.path()).mkdir(QStringLiteral("VKZ.dat")));
        W().SaveButton->click();
        QCOMPARE(platform_->Messages.size(), std::size_t{2});
        QCOMPARE(platform_->Messages[1].Title, std::string("Error"));
        QVERIFY(QString::fromStdString(platform_->Messages[1].Text).contains("VKZ.dat"));
        QVERIFY(W().StatusField->text() !=
                QStringLiteral("Settings saved to disk: ") + SettingsPath());
        // The failed save must not have replaced the folder with a file.
        QVERIFY(QFileInfo(SettingsPath()).isDir());
        QCOMPARE(app_->Settings().CurrentSettings(), before);
        QCOMPARE(ends_, 0);
        QVERIFY(!app_->Ended());
    }

    // The two flags say which part of the font sample follows the colour: BG sets its background
    // and Numbers its text. The other three leave the sample as it is.
    void colorChoicesAndCancels_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("sampleBack");
        QTest::addColumn<bool>("sampleText");
        QTest::newRow("Lines") << 0 << false << false;
        QTest::newRow("BG") << 1 << true << false;
        QTest::newRow("Numbers") << 2 << false << true;
        QTest::newRow("Markers") << 3 << false << false;
        QTest::newRow("Num. BG") << 4 << false << false;
    }

    void colorChoicesAndCancels() {
        QFETCH(int, index);
        QFETCH(bool, sampleBack);
        QFETCH(bool, sampleText);
        const auto colorIndex = static_cast<ColorIndex>(index);
        // The Markers button is disabled until the markers are on. The step does no harm to the
        // other rows.
        QTest::mouseClick(W().CenterMarkersCheck, Qt::LeftButton, {}, QPoint(8, 10));
        QPushButton* button = W().ColorButtons[index];
        const GridSettings before = app_->Settings().CurrentSettings();
        const QPalette palette = W().FontSample->palette();
        // A copy of the pixels, since the swatch is redrawn when a colour is chosen.
        std::vector<Color> swatch(app_->Swatches().Swatch(colorIndex).Pixels(),
                                  app_->Swatches().Swatch(colorIndex).Pixels() +
                                      SwatchSize * SwatchSize);

        // An empty answer stands for a cancelled chooser: the request is recorded, but settings,
        // swatch and sample must stay as they were.
        platform_->ColorAnswers = {std::nullopt};
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(platform_->ColorRequests.size(), std::size_t{1});
        QCOMPARE(app_->Settings().CurrentSettings(), before);
        QVERIFY(
            std::equal(swatch.begin(), swatch.end(), app_->Swatches().Swatch(colorIndex).Pixels()));
        QCOMPARE(W().FontSample->palette(), palette);

        // black chosen for a transparent colour is opaque black, without the mark
        platform_->ColorAnswers = {MakeColor(0, 0, 0)};
        QTest::mouseClick(button, Qt::LeftButton);
        // The chooser must open with the current colour. Comparing the sums of the three
        // components leaves the alpha out, which matters for the two colours that start out
        // transparent.
        QCOMPARE(RedOf(platform_->ColorRequests[1]) + GreenOf(platform_->ColorRequests[1]) +
                     BlueOf(platform_->ColorRequests[1]),
                 RedOf(before.Colors[index]) + GreenOf(before.Colors[index]) +
                     BlueOf(before.Colors[index]));
        // Opaque black is 0xFF000000, and read as a signed 32-bit number that is 4278190080 -
        // 4294967296 = -16777216. With a zero alpha it would be 0 instead.
        QCOMPARE(ColorToSigned(app_->Settings().Stored().Colors[index]), -16777216);
        QVERIFY(SwatchIs(app_->Swatches().Swatch(colorIndex), MakeColor(0, 0, 0)));

        // The answer comes with alpha 0, yet the stored colour must be opaque; a chosen colour
        // never turns transparent this way.
        platform_->ColorAnswers = {MakeColor(250, 128, 3, 0)};
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(app_->Settings().Stored().Colors[index], MakeColor(250, 128, 3));
        QVERIFY(SwatchIs(app_->Swatches().Swatch(colorIndex), MakeColor(250, 128, 3)));
        QCOMPARE(W().FontSample->palette().color(QPalette::Active, QPalette::Base),
                 sampleBack ? QColor(250, 128, 3)
                            : palette.color(QPalette::Active, QPalette::Base));
        QCOMPARE(W().FontSample->palette().color(QPalette::Active, QPalette::Text),
                 sampleText ? QColor(250, 128, 3)
                            : palette.color(QPalette::Active, QPalette::Text));
        const QImage shown = W().SwatchViews[index]->pixmap().toImage();
        // The view is 29 pixels wide with a 2-pixel border on each side, which leaves a 25-pixel
        // image with its centre at (12, 12).
        QCOMPARE(shown.pixelColor(12, 12), QColor(250, 128, 3));
        for (int other = 0; other < ColorCount; ++other) {
            if (other != index)
                QCOMPARE(app_->Settings().Stored().Colors[other], before.Colors[other]);
        }
    }

    void fontChoicesAndCancels() {
        // The size is in tenths of a point, so 105 means 10.5, of which the setting keeps 10. The
        // three flags are italic, underline and strike-out, and weight 700 counts as bold.
        platform_->FontAnswers = {
            FontChoice{"DejaVu Sans", 105, MakeColor(255, 0, 0, 0), 700, true, false, true}};
        W().FontButton->click();
        FontRequest first = platform_->FontRequests.at(0);
        QCOMPARE(first.Face, std::string("Arial Narrow"));
        QCOMPARE(first.SizePoints, 8);
        // The mask takes the alpha out, since only red, green and blue are of interest here.
        QCOMPARE(first.TextColor & 0xFFFFFFu, MakeColor(64, 64, 64) & 0xFFFFFFu);
        QCOMPARE(first.Weight, 400);
        const GridSettings chosen = app_->Settings().CurrentSettings();
        QCOMPARE(chosen.NumberFont, (NumberFontSpec{"DejaVu Sans", 10, Bold | Italic | StrikeOut}));
        // The chosen text colour had alpha 0 and is stored opaque, just as with the colour
        // buttons.
        QCOMPARE(chosen.NumberColor(), MakeColor(255, 0, 0));
        QVERIFY(SwatchIs(app_->Swatches().Swatch(ColorIndex::Number), MakeColor(255, 0, 0)));
        QCOMPARE(W().FontSample->palette().color(QPalette::Active, QPalette::Text),
                 QColor(255, 0, 0));
        QCOMPARE(W().FontSample->palette().color(QPalette::Active, QPalette::Base),
                 ToQColor(SwatchGrey));
        QCOMPARE(W().FontSample->font().family(), QStringLiteral("DejaVu Sans"));
        QCOMPARE(W().FontSample->font().pointSize(), 10);
        QVERIFY(W().FontSample->font().bold() && W().FontSample->font().italic());
        QCOMPARE(app_->Swatches().NumberFont()->FamilyName(), std::string("DejaVu Sans"));

        // cancelled, also after Default: nothing changes, the chooser opens with the last style
        W().DefaultButton->click();
        const GridSettings defaults = app_->Settings().CurrentSettings();
        platform_->FontAnswers = {std::nullopt};
        W().FontButton->click();
        const FontRequest second = platform_->FontRequests.at(1);
        QCOMPARE(second.Face, std::string("Arial Narrow"));
        QCOMPARE(second.SizePoints, 8);
        // Weight, italics and strike-out come from the first choice even though Default has reset
        // the number font in the settings.
        QVERIFY(second.Weight == 700 && second.Italic && second.StrikeOut && !second.Underline);
        QCOMPARE(app_->Settings().CurrentSettings(), defaults);
        QVERIFY(SwatchIs(app_->Swatches().Swatch(ColorIndex::Number), MakeColor(64, 64, 64)));

        // a face that cannot be made: the warning, the values stay, the sample does not change
        const QFont sample = W().FontSample->font();
        platform_->FontAnswers = {FontChoice{"No Such Face Anywhere", 90, MakeColor(0, 128, 0), 400,
                                             false, false, false}};
        W().FontButton->click();
        QCOMPARE(platform_->Messages.size(), std::size_t{1});
        QCOMPARE(platform_->Messages[0].Title, std::string("Warning"));
        // The face asked for and the one fontconfig draws with instead, by name.
        QCOMPARE(
            platform_->Messages[0].Text,
            std::string("That font is not present on the system: \"No Such Face Anywhere\".\r\n"
                        "The system will choose the nearest font: \"") +
                FontHandle::NearestFamily("No Such Face Anywhere") + "\".");
        // An empty name would appear on both sides of the comparison above and let it pass, so the
        // name is checked by itself.
        QVERIFY(!FontHandle::NearestFamily("No Such Face Anywhere").empty());
        // The settings take over the face and its colour although the font cannot be made, while
        // sample and swatch go on showing the previous font and colour.
        QCOMPARE(app_->Settings().Stored().NumberFont.Face, std::string("No Such Face Anywhere"));
        QCOMPARE(app_->Settings().Stored().NumberColor(), MakeColor(0, 128, 0));
        QCOMPARE(W().FontSample->font(), sample);
        QVERIFY(SwatchIs(app_->Swatches().Swatch(ColorIndex::Number), MakeColor(64, 64, 64)));
    }

    // Cleared Hex Numbering disables FontSample; its background stays the BG face, as the
    // screen shows it.
    void disabledFontSampleKeepsItsBackground_data() {
        QTest::addColumn<bool>("chooseBackground");
        QTest::addColumn<QColor>("face");
        QTest::newRow("transparent BG: grey") << false << ToQColor(SwatchGrey);
        QTest::newRow("chosen BG") << true << QColor(30, 140, 60);
    }

    void disabledFontSampleKeepsItsBackground() {
        QFETCH(bool, chooseBackground);
        QFETCH(QColor, face);
        if (chooseBackground) {
            platform_->ColorAnswers = {MakeColor(30, 140, 60)};
            W().ColorButtons[static_cast<int>(ColorIndex::Background)]->click();
        }
        // The numbering starts on, so this click clears it and disables the sample with it.
        W().NumberingCheck->click();
        QVERIFY(!W().FontSample->isEnabled());
        // Renders the widget to pixels. The palette alone would not show what a style paints for a
        // disabled field.
        const QImage shown = W().FontSample->grab().toImage();
        // inside the border, left of the text
        QCOMPARE(shown.pixelColor(4, shown.height() / 2), face);
        QCOMPARE(shown.pixelColor(shown.width() - 4, shown.height() / 2), face);
    }

    void previewShowsTheTopLeftAndKeepsTheOlderGrid() {
        QVERIFY(!W().PreviewWindow->isVisible());
        // Three by two hexes stay smaller than the 780 by 580 preview, so the area beyond the grid
        // can be checked as well.
        Type(W().HexesPerRowSpin->Editor(), "3");
        Type(W().HexesPerColumnSpin->Editor(), "2");
        W().PreviewButton->click();
        QVERIFY(W().PreviewWindow->isVisible());
        QVERIFY(!W().ProgressWindow->isVisible());
        const RasterImage* grid = app_->Output().GridImage();
        const RasterImage* preview = app_->Output().PreviewImage();
        QVERIFY(grid != nullptr && preview != nullptr);
        QVERIFY(grid->Width() < 780 && grid->Height() < 580);
        QCOMPARE(preview->Width(), 780);
        QCOMPARE(preview->Height(), 580);
        // Samples every seventh row and every fifth column: 83 * 156 = 12948 comparisons instead
        // of 452400.
        for (int y = 0; y < 580; y += 7) {
            for (int x = 0; x < 780; x += 5) {
                // Inside the grid the preview must match it pixel for pixel from the top left
                // corner, and outside the grid it must be transparent.
                const Color expected =
                    x < grid->Width() && y < grid->Height() ? grid->Row(y)[x] : Transparent;
                QCOMPARE(preview->Row(y)[x], expected);
            }
        }
        const QString size = W().StatusField->text();
        QVERIFY(size.startsWith(QStringLiteral("Image size")));
        QCOMPARE(W().PreviewWindow->windowTitle(), QStringLiteral("Preview     ") + size);
        // Kept as an image of its own, to compare with the view after the grid has been replaced.
        const QImage shown = W().PreviewView->pixmap().toImage();
        QCOMPARE(shown.size(), QSize(780, 580));

        // a larger grid by Create: the preview keeps the older grid under the new size
        Type(W().HexesPerRowSpin->Editor(), "30");
        Type(W().HexesPerColumnSpin->Editor(), "20");
        CreateWithoutSaving();
        QVERIFY(app_->Output().GridImage()->Width() > 780 &&
                app_->Output().GridImage()->Height() > 580);
        QVERIFY(W().StatusField->text() != size);
        QCOMPARE(W().PreviewWindow->windowTitle(),
                 QStringLiteral("Preview     ") + W().StatusField->text());
        // Create changes the grid, the status line and this window's title, but it must leave the
        // picture in the view alone.
        QCOMPARE(W().PreviewView->pixmap().toImage(), shown);

        // the next Preview cuts the large grid, unscaled
        W().PreviewButton->click();
        // Fetched again because the pointers taken at the top belong to an earlier grid.
        const RasterImage* large = app_->Output().GridImage();
        // The last pixel of the preview must equal the pixel at the same coordinates in the grid.
        // A scaled copy would take it from elsewhere.
        QCOMPARE(app_->Output().PreviewImage()->Row(579)[779], large->Row(579)[779]);
        QCOMPARE(app_->Output().PreviewImage()->Row(300)[400], large->Row(300)[400]);
    }

    void progressWindowShowsTheRenderingMove() {
        // Small hexes in great number, 400 * 400 = 160000, make the rendering last long enough for
        // several samples without an outsized image.
        Type(W().HexSideSpin->Editor(), "5");
        Type(W().HexesPerRowSpin->Editor(), "400");
        Type(W().HexesPerColumnSpin->Editor(), "400");
        // The rendering lets the window system through but no input; a timer is not input, so
        // it samples the bar while the rendering holds the event loop.
        std::vector<int> seen;
        QTimer sampler;
        sampler.setInterval(1);
        connect(&sampler, &QTimer::timeout, this, [&] {
            // Samples only while the window is visible, so values from before or after the
            // rendering do not get into the list.
            if (W().ProgressWindow->isVisible()) seen.push_back(W().ProgressBar->value());
        });
        sampler.start();
        QElapsedTimer clock;
        clock.start();
        // Returns after the rendering is over, so every sample has been taken by the time the
        // timer is stopped.
        CreateWithoutSaving();
        sampler.stop();
        qInfo("rendering took %lld ms, %zu samples", clock.elapsed(), seen.size());
        QVERIFY(!W().ProgressWindow->isVisible());
        // Two samples are the least that can show movement, and the calls of front() and back()
        // below rely on there being any.
        QVERIFY(seen.size() >= 2);
        // Equal neighbours are allowed, since the timer may fire more often than the bar moves.
        // The next check then demands progress between the first and the last sample.
        QVERIFY(std::is_sorted(seen.begin(), seen.end()));
        QVERIFY(seen.back() > seen.front());
        QVERIFY(seen.front() >= 0 && seen.back() <= 100);
    }

    void quitQuestionAnsweredNoThenYes() {
        // Opens the preview, so that there are two windows whose closing can be refused.
        W().PreviewButton->click();
        for (QWidget* window : {W().MainWindow, W().PreviewWindow}) {
            platform_->MessageAnswers = {MessageAnswer::No};
            // close() returns false when the window refuses the close event, which is what the
            // answer No must bring about.
            QVERIFY(!window->close());
            QVERIFY(W().MainWindow->isVisible() && W().PreviewWindow->isVisible());
        }
        QCOMPARE(ends_, 0);
        QCOMPARE(platform_->Messages.size(), std::size_t{2});
        for (const auto& message : platform_->Messages) {
            QCOMPARE(message.Title, std::string("Exit"));
            QCOMPARE(message.Text, std::string("Quit program?"));
            QVERIFY(message.Buttons == MessageButtons::YesNo);
        }
        platform_->MessageAnswers = {MessageAnswer::No};
        W().ExitButton->click();
        QCOMPARE(ends_, 0);
        platform_->MessageAnswers = {MessageAnswer::Yes};
        W().ExitButton->click();
        // Exactly one report: the answers No before it must not have counted, and ending must not
        // call back twice.
        QCOMPARE(ends_, 1);
        QVERIFY(app_->Ended());
    }
};

// Supplies main() with a QApplication, which the widgets need. Because the class with Q_OBJECT
// lives in a source file, its moc output has to be included below.
QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
