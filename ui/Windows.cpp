// SPDX-License-Identifier: MIT
#include "ui/Windows.h"

#include "ui/ControlBinding.h"
#include "ui/ControlTable.h"
#include "ui/SpinField.h"
#include "ui/TextField.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>

namespace cellweave {

namespace {

constexpr Qt::WindowFlags MainDecorations =
    Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
    Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;

// A bare title bar: no system menu, no close, minimise or maximise button.
constexpr Qt::WindowFlags ProgressDecorations =
    Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint;

// Every window and control carries its identifier number as its object name and is found by it.
void Register(AppWindows& windows, QWidget* widget, ControlId id) {
    widget->setObjectName(QString::number(static_cast<int>(id)));
    windows.ById[id] = widget;
}

void Place(AppWindows& windows, QWidget* control, ControlId id, const ControlBox& box) {
    control->setGeometry(box.X, box.Y, box.W, box.H);
    Register(windows, control, id);
}

// Qt's own font with every attribute marked as set, so that the window's ControlFont cannot
// leak into it.
QFont ToolkitFont() {
    const QFont app = QApplication::font();
    QFont font;
    font.setFamily(app.family());
    font.setPointSizeF(app.pointSizeF());
    font.setWeight(app.weight());
    font.setItalic(app.italic());
    font.setUnderline(false);
    font.setStrikeOut(false);
    return font;
}

QWidget* MakeWindow(AppWindows& windows, ControlId id, const QString& title, int w, int h,
                    Qt::WindowFlags flags) {
    auto* window = new QWidget(nullptr, flags);
    Register(windows, window, id);
    window->setWindowTitle(title);
    window->setFixedSize(w, h);
    return window;
}

QWidget* MakeSwatchView(QWidget* parent) {
    auto* view = new QLabel(parent);
    view->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    view->setLineWidth(2);
    view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return view;
}

QWidget* MakeSpin(const ControlRow& row, QWidget* parent) {
    const SpinTyping typing =
        row.Kind == ControlKind::StepOnlySpin ? SpinTyping::ReadOnly : SpinTyping::Allowed;
    auto* spin = new SpinField(row.Minimum, row.Maximum, typing, parent);
    if (row.Text != nullptr) spin->SetText(QString::fromUtf8(row.Text));
    return spin;
}

QWidget* MakeTextField(const ControlRow& row, TextFieldKind kind, QWidget* parent) {
    auto* field = new TextField(kind, parent);
    field->SetText(QString::fromUtf8(row.Text));
    return field;
}

QWidget* MakeControl(const ControlRow& row, QWidget* parent) {
    const QString text = QString::fromUtf8(row.Text);
    switch (row.Kind) {
    case ControlKind::Frame:
        return row.Text != nullptr ? new QGroupBox(text, parent) : new QGroupBox(parent);
    case ControlKind::Label:
        return new QLabel(text, parent);
    case ControlKind::Option:
        return new QRadioButton(text, parent);
    case ControlKind::Check:
        return new QCheckBox(text, parent);
    case ControlKind::Button:
        return new QPushButton(text, parent);
    case ControlKind::Spin:
    case ControlKind::StepOnlySpin:
        return MakeSpin(row, parent);
    case ControlKind::SampleField:
        return MakeTextField(row, TextFieldKind::ReadOnly, parent);
    case ControlKind::CapitalsField:
        return MakeTextField(row, TextFieldKind::UpperCase, parent);
    case ControlKind::DigitsField:
        return MakeTextField(row, TextFieldKind::DigitsOnly, parent);
    case ControlKind::SwatchView:
        break;
    }
    return MakeSwatchView(parent);
}

void BuildMainControls(AppWindows& w, const std::array<QImage, ColorCount>& swatches) {
    std::map<OptionGroup, QButtonGroup*> groups;
    for (const ControlRow& row : MainControls()) {
        QWidget* control = MakeControl(row, w.MainWindow);
        Place(w, control, row.Id, row.Box);
        if (row.ToolTip != nullptr) control->setToolTip(QString::fromUtf8(row.ToolTip));
        if (row.Group != OptionGroup::None) {
            QButtonGroup*& group = groups[row.Group];
            if (group == nullptr) group = new QButtonGroup(w.MainWindow);
            // numbered from 1 in their order, as the numbering schemes are
            group->addButton(static_cast<QAbstractButton*>(control),
                             static_cast<int>(group->buttons().size()) + 1);
        }
        if (row.Keep != nullptr) row.Keep(w, control);
    }
    for (int i = 0; i < ColorCount; ++i) SetViewImage(w.SwatchViews[i], swatches[i]);
    w.CreateButton->setDefault(true);
    ApplyEnableRules(w);
}

} // namespace

AppWindows::~AppWindows() {
    delete ProgressWindow;
    delete PreviewWindow;
    delete MainWindow;
}

void SetViewImage(QLabel* view, const QImage& image) {
    if (image.isNull()) {
        view->clear();
        return;
    }
    view->setPixmap(QPixmap::fromImage(image));
    const int border = 2 * view->frameWidth();
    view->resize(image.width() + border, image.height() + border);
}

void SetOption(QButtonGroup* group, QAbstractButton* option, bool set) {
    const bool exclusive = group->exclusive();
    group->setExclusive(false);
    option->setChecked(set);
    group->setExclusive(exclusive);
}

std::unique_ptr<AppWindows> OpenWindows(const QFont& controlFont,
                                        const std::array<QImage, ColorCount>& swatches) {
    auto windows = std::make_unique<AppWindows>();
    AppWindows& w = *windows;

    w.MainWindow =
        MakeWindow(w, ControlId::MainWindow, QStringLiteral("Cellweave " CELLWEAVE_VERSION),
                   MainClientWidth, MainClientHeight, MainDecorations);
    w.MainWindow->move(10, 10);

    // The status bar keeps the toolkit's font; every control after it takes ControlFont.
    w.MainStatusBar = new QStatusBar(w.MainWindow);
    w.MainStatusBar->setSizeGripEnabled(false);
    w.MainStatusBar->setFont(ToolkitFont());
    const int statusHeight = w.MainStatusBar->sizeHint().height();
    w.MainStatusBar->setGeometry(0, MainClientHeight - statusHeight, MainClientWidth, statusHeight);
    w.StatusField = new QLabel(w.MainStatusBar);
    w.StatusField->setAlignment(Qt::AlignCenter);
    w.MainStatusBar->addWidget(w.StatusField, 1);
    w.MainWindow->setFont(controlFont);

    BuildMainControls(w, swatches);
    w.MainWindow->show();

    w.PreviewWindow = MakeWindow(w, ControlId::PreviewWindow, QStringLiteral("Preview"), 800, 600,
                                 MainDecorations);
    w.PreviewWindow->move(150, 50);
    w.PreviewWindow->setFont(controlFont);
    w.PreviewView = new QLabel(w.PreviewWindow);
    Place(w, w.PreviewView, ControlId::PreviewView, {10, 10, PreviewViewWidth, PreviewViewHeight});
    w.PreviewView->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    w.ProgressWindow = MakeWindow(w, ControlId::ProgressWindow, QStringLiteral("drawing image ..."),
                                  320, 50, ProgressDecorations);
    w.ProgressWindow->setFont(controlFont);
    if (const QScreen* screen = QApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        w.ProgressWindow->move(area.center() - QPoint(160, 25));
    }
    w.ProgressBar = new QProgressBar(w.ProgressWindow);
    Place(w, w.ProgressBar, ControlId::ProgressBar, {10, 10, 300, 30});
    w.ProgressBar->setRange(0, 100);
    w.ProgressBar->setValue(0);
    w.ProgressBar->setTextVisible(false);

    w.MainWindow->activateWindow();
    return windows;
}

} // namespace cellweave
