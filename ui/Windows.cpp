#include "ui/Windows.h"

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

class Builder {
  public:
    Builder(AppWindows& windows, QWidget* parent) : windows_(windows), parent_(parent) {}

    template <class T, class... Args>
    T* Add(ControlId id, int x, int y, int w, int h, const char* toolTip, Args&&... args) {
        T* control = new T(std::forward<Args>(args)..., parent_);
        control->setGeometry(x, y, w, h);
        control->setObjectName(QString::number(static_cast<int>(id)));
        if (toolTip != nullptr) control->setToolTip(QString::fromUtf8(toolTip));
        windows_.ById[id] = control;
        return control;
    }

  private:
    AppWindows& windows_;
    QWidget* parent_;
};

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
    window->setObjectName(QString::number(static_cast<int>(id)));
    window->setWindowTitle(title);
    window->setFixedSize(w, h);
    windows.ById[id] = window;
    return window;
}

QLabel* MakeSwatchView(Builder& add, ControlId id, int x, const QImage& swatch) {
    auto* view = add.Add<QLabel>(id, x, 565, 30, 30, nullptr);
    view->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    view->setLineWidth(2);
    view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SetViewImage(view, swatch);
    return view;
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
                                        const std::array<QImage, 5>& swatches) {
    auto windows = std::make_unique<AppWindows>();
    AppWindows& w = *windows;

    w.MainWindow = MakeWindow(w, ControlId::MainWindow, QStringLiteral("Cellweave 4.1"),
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

    Builder add(w, w.MainWindow);
    using Id = ControlId;
    w.OrientationFrame =
        add.Add<QGroupBox>(Id::OrientationFrame, 30, 10, 270, 120, nullptr, "Hex Orientation");
    w.VerticalOption = add.Add<QRadioButton>(Id::VerticalOption, 60, 40, 185, 30, nullptr,
                                             "Vertical (flat sides up)");
    w.HorizontalOption = add.Add<QRadioButton>(Id::HorizontalOption, 60, 80, 185, 30, nullptr,
                                               "Horizontal (points up)");
    w.OrientationGroup = new QButtonGroup(w.MainWindow);
    w.OrientationGroup->addButton(w.VerticalOption);
    w.OrientationGroup->addButton(w.HorizontalOption);

    w.HexSideLabel = add.Add<QLabel>(Id::HexSideLabel, 30, 160, 210, 20, nullptr,
                                     "Size in pixels of 1 hex side");
    w.HexSideSpin = add.Add<SpinField>(Id::HexSideSpin, 240, 150, 60, 30,
                                       "  min. = 5, max. = 600  ", 5, 600, SpinTyping::Allowed);
    w.HexesPerRowLabel =
        add.Add<QLabel>(Id::HexesPerRowLabel, 30, 200, 120, 20, nullptr, "Hexes in 1 row");
    w.HexesPerRowSpin =
        add.Add<SpinField>(Id::HexesPerRowSpin, 230, 190, 70, 30, "  min. = 1, max. = 1000  ", 1,
                           1000, SpinTyping::Allowed);
    w.HexesPerColumnLabel =
        add.Add<QLabel>(Id::HexesPerColumnLabel, 30, 240, 150, 20, nullptr, "Hexes in 1 column");
    w.HexesPerColumnSpin =
        add.Add<SpinField>(Id::HexesPerColumnSpin, 230, 230, 70, 30, "  min. = 1, max. = 1000  ", 1,
                           1000, SpinTyping::Allowed);
    w.AntiAliasCheck =
        add.Add<QCheckBox>(Id::AntiAliasCheck, 30, 280, 200, 30, "  creates a smoother image  ",
                           "Anti-alias hex grid lines");
    w.IndentFirstCheck = add.Add<QCheckBox>(Id::IndentFirstCheck, 30, 320, 200, 30,
                                            "  indent 1st column (vertical) or row (horizontal)  ",
                                            "Indent 1st column / row");
    w.LineThicknessLabel = add.Add<QLabel>(Id::LineThicknessLabel, 30, 365, 200, 20, nullptr,
                                           "Thickness of hex grid line");
    w.LineThicknessSpin = add.Add<SpinField>(Id::LineThicknessSpin, 255, 355, 40, 30,
                                             "  min. = 1, max. = 9  ", 1, 9, SpinTyping::Allowed);

    w.MarkersFrame = add.Add<QGroupBox>(Id::MarkersFrame, 30, 390, 260, 103, nullptr);
    w.CenterMarkersCheck =
        add.Add<QCheckBox>(Id::CenterMarkersCheck, 60, 410, 150, 20, nullptr, "Center Markers");
    w.DotsOption = add.Add<QRadioButton>(Id::DotsOption, 80, 435, 70, 20, nullptr, "Dots");
    w.CrosshairsOption =
        add.Add<QRadioButton>(Id::CrosshairsOption, 80, 460, 110, 20, nullptr, "Crosshairs");
    w.MarkerGroup = new QButtonGroup(w.MainWindow);
    w.MarkerGroup->addButton(w.DotsOption);
    w.MarkerGroup->addButton(w.CrosshairsOption);
    w.CenterMarkersCheck->setChecked(false);
    w.DotsOption->setEnabled(false);
    w.CrosshairsOption->setEnabled(false);

    w.SidelessCheck =
        add.Add<QCheckBox>(Id::SidelessCheck, 30, 503, 150, 20,
                           "  do not draw hex sides, just vertices  ", "Sideless Hexes");
    w.StubSizeSpin =
        add.Add<SpinField>(Id::StubSizeSpin, 200, 503, 50, 25,
                           "  adjusts size of truncated hex sides  ", 5, 20, SpinTyping::ReadOnly);
    w.StubSizeSpin->SetNumber(10);
    w.StubSizeSpin->setEnabled(false);
    w.StubSizeLabel = add.Add<QLabel>(Id::StubSizeLabel, 255, 503, 40, 25, nullptr, "size");
    w.StubSizeLabel->setEnabled(false);

    w.NumberingFrame = add.Add<QGroupBox>(Id::NumberingFrame, 350, 10, 300, 510, nullptr);
    w.NumberingCheck =
        add.Add<QCheckBox>(Id::NumberingCheck, 380, 40, 150, 20,
                           "  places a unique hex no. in each hex  ", "Hex Numbering");
    struct SchemeRow {
        int W;
        const char* Caption;
        const char* ToolTip;
    };
    static constexpr std::array<SchemeRow, 6> Schemes{{
        {200, "0101 - columns on left", "  0101, 0201, 0301, ...  "},
        {170, "0101 - rows on left", "  0101, 0102, 0103, ...  "},
        {200, "AA01 - columns on left", "  AA01, AB01, AC01, ...  "},
        {170, "AA01 - rows on left", "  AA01, AA02, AA03, ...  "},
        {130, "Column, Row", "  1,1, 2,1, 3,1, ...  "},
        {130, "Row, Column", "  1,1, 1,2, 1,3, ...  "},
    }};
    w.NumberingSchemeGroup = new QButtonGroup(w.MainWindow);
    for (int i = 0; i < 6; ++i) {
        const auto id = static_cast<Id>(static_cast<int>(Id::NumberingSchemeOption1) + i);
        w.NumberingSchemeOptions[i] = add.Add<QRadioButton>(id, 400, 80 + 40 * i, Schemes[i].W, 20,
                                                            Schemes[i].ToolTip, Schemes[i].Caption);
        w.NumberingSchemeGroup->addButton(w.NumberingSchemeOptions[i], i + 1);
    }
    w.NumbersAtBottomCheck = add.Add<QCheckBox>(Id::NumbersAtBottomCheck, 400, 320, 220, 20,
                                                nullptr, "Numbers at bottom of hex");
    w.FontButton = add.Add<QPushButton>(Id::FontButton, 400, 355, 80, 30,
                                        "  click to select font for numbering  ", "Font");
    w.FontSample = add.Add<TextField>(Id::FontSample, 480, 355, 80, 30, "  font sample  ",
                                      TextFieldKind::ReadOnly);
    w.FontSample->SetText(QStringLiteral("1234"));
    w.FirstRowLabel = add.Add<QLabel>(Id::FirstRowLabel, 400, 410, 140, 20, nullptr, "1st Row no.");
    w.FirstRowField =
        add.Add<TextField>(Id::FirstRowField, 540, 405, 60, 25,
                           "  enter hex number or letter of 1st row  ", TextFieldKind::UpperCase);
    w.FirstRowField->SetText(QStringLiteral("1"));
    w.FirstColumnLabel =
        add.Add<QLabel>(Id::FirstColumnLabel, 400, 450, 140, 20, nullptr, "1st Column no.");
    w.FirstColumnField = add.Add<TextField>(Id::FirstColumnField, 540, 445, 60, 25,
                                            "  enter hex number or letter of 1st column  ",
                                            TextFieldKind::UpperCase);
    w.FirstColumnField->SetText(QStringLiteral("1"));
    w.NumberingGapLabel =
        add.Add<QLabel>(Id::NumberingGapLabel, 400, 490, 140, 20, nullptr, "numbering gap");
    w.NumberingGapField = add.Add<TextField>(
        Id::NumberingGapField, 540, 485, 60, 25,
        "  enter number of blank hexes between numbered hexes  ", TextFieldKind::DigitsOnly);
    w.NumberingGapField->SetText(QStringLiteral("0"));

    w.ColorsFrame = add.Add<QGroupBox>(Id::ColorsFrame, 30, 535, 620, 80, nullptr, "Select Colors");
    constexpr const char* ColourTip = "  click to open color selector  ";
    // Left to right: Lines (0), BG (1), Markers (3), Numbers (2), Num. BG (4).
    w.ColorButtons[0] =
        add.Add<QPushButton>(Id::LineColorButton, 45, 565, 80, 30, ColourTip, "Lines");
    w.ColorButtons[1] =
        add.Add<QPushButton>(Id::BackgroundColorButton, 165, 565, 80, 30, ColourTip, "BG");
    w.ColorButtons[3] =
        add.Add<QPushButton>(Id::MarkerColorButton, 285, 565, 80, 30, ColourTip, "Markers");
    w.ColorButtons[3]->setEnabled(false);
    w.ColorButtons[2] =
        add.Add<QPushButton>(Id::NumberColorButton, 405, 565, 80, 30, ColourTip, "Numbers");
    w.ColorButtons[4] =
        add.Add<QPushButton>(Id::NumberBackColorButton, 525, 565, 80, 30, ColourTip, "Num. BG");
    w.SwatchViews[0] = MakeSwatchView(add, Id::LineSwatchView, 125, swatches[0]);
    w.SwatchViews[1] = MakeSwatchView(add, Id::BackgroundSwatchView, 245, swatches[1]);
    w.SwatchViews[3] = MakeSwatchView(add, Id::MarkerSwatchView, 365, swatches[3]);
    w.SwatchViews[2] = MakeSwatchView(add, Id::NumberSwatchView, 485, swatches[2]);
    w.SwatchViews[4] = MakeSwatchView(add, Id::NumberBackSwatchView, 605, swatches[4]);

    w.CreateButton =
        add.Add<QPushButton>(Id::CreateButton, 30, 635, 70, 30, "  Create hex grid  ", "Create");
    w.CreateButton->setDefault(true);
    w.PreviewButton = add.Add<QPushButton>(Id::PreviewButton, 110, 635, 70, 30,
                                           "  Show / update Preview Window  ", "Preview");
    w.PrintButton = add.Add<QPushButton>(Id::PrintButton, 190, 635, 70, 30,
                                         "  Print hex grid on default printer  ", "Print");
    w.SaveButton =
        add.Add<QPushButton>(Id::SaveButton, 270, 635, 70, 30, "  Save these values  ", "Save");
    w.LoadButton =
        add.Add<QPushButton>(Id::LoadButton, 350, 635, 70, 30, "  Load saved values  ", "Load");
    w.DefaultButton = add.Add<QPushButton>(Id::DefaultButton, 430, 635, 70, 30,
                                           "  Reset all values  ", "Default");
    w.ExitButton =
        add.Add<QPushButton>(Id::ExitButton, 510, 635, 70, 30, "  Quit program  ", "Exit");
    w.HelpButton =
        add.Add<QPushButton>(Id::HelpButton, 590, 635, 60, 30, "  Show Help file  ", "Help");
    w.MainWindow->show();

    w.PreviewWindow = MakeWindow(w, ControlId::PreviewWindow, QStringLiteral("Preview"), 800, 600,
                                 MainDecorations);
    w.PreviewWindow->move(150, 50);
    w.PreviewWindow->setFont(controlFont);
    Builder addPreview(w, w.PreviewWindow);
    w.PreviewView = addPreview.Add<QLabel>(ControlId::PreviewView, 10, 10, PreviewViewWidth,
                                           PreviewViewHeight, nullptr);
    w.PreviewView->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    w.ProgressWindow = MakeWindow(w, ControlId::ProgressWindow, QStringLiteral("drawing image ..."),
                                  320, 50, ProgressDecorations);
    w.ProgressWindow->setFont(controlFont);
    if (const QScreen* screen = QApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        w.ProgressWindow->move(area.center() - QPoint(160, 25));
    }
    Builder addProgress(w, w.ProgressWindow);
    w.ProgressBar = addProgress.Add<QProgressBar>(ControlId::ProgressBar, 10, 10, 300, 30, nullptr);
    w.ProgressBar->setRange(0, 100);
    w.ProgressBar->setValue(0);
    w.ProgressBar->setTextVisible(false);

    w.MainWindow->activateWindow();
    return windows;
}

} // namespace cellweave
