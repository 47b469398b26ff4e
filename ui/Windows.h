// SPDX-License-Identifier: MIT
#pragma once

#include "render/GridSettings.h"
#include "settings/SettingsFile.h"
#include "ui/ControlId.h"

#include <QFont>
#include <QImage>

#include <array>
#include <map>
#include <memory>
#include <tuple>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QWidget;

namespace cellweave {

class SpinField;
class TextField;

inline constexpr int MainClientWidth = 680;
inline constexpr int MainClientHeight = 701;
inline constexpr int PreviewViewWidth = 780;
inline constexpr int PreviewViewHeight = 580;
inline constexpr int NumberingSchemeCount =
    static_cast<int>(std::tuple_size_v<decltype(ControlStates::NumberingSchemeOptions)>);

// The three windows and every control, built once and kept until the program ends. Colour
// buttons and swatch views are indexed by ColorIndex, not by their places from left to right.
struct AppWindows {
    AppWindows() = default;
    AppWindows(const AppWindows&) = delete;
    AppWindows& operator=(const AppWindows&) = delete;
    ~AppWindows();

    QWidget* MainWindow = nullptr;
    QStatusBar* MainStatusBar = nullptr;
    QLabel* StatusField = nullptr;

    QRadioButton* VerticalOption = nullptr;
    QRadioButton* HorizontalOption = nullptr;
    SpinField* HexSideSpin = nullptr;
    SpinField* HexesPerRowSpin = nullptr;
    SpinField* HexesPerColumnSpin = nullptr;
    QCheckBox* AntiAliasCheck = nullptr;
    QCheckBox* IndentFirstCheck = nullptr;
    SpinField* LineThicknessSpin = nullptr;
    QCheckBox* CenterMarkersCheck = nullptr;
    QRadioButton* DotsOption = nullptr;
    QRadioButton* CrosshairsOption = nullptr;
    QCheckBox* SidelessCheck = nullptr;
    SpinField* StubSizeSpin = nullptr;
    QCheckBox* NumberingCheck = nullptr;
    std::array<QRadioButton*, NumberingSchemeCount> NumberingSchemeOptions{};
    QCheckBox* NumbersAtBottomCheck = nullptr;
    QPushButton* FontButton = nullptr;
    TextField* FontSample = nullptr;
    TextField* FirstRowField = nullptr;
    TextField* FirstColumnField = nullptr;
    TextField* NumberingGapField = nullptr;
    std::array<QPushButton*, ColorCount> ColorButtons{};
    std::array<QLabel*, ColorCount> SwatchViews{};
    QPushButton* CreateButton = nullptr;
    QPushButton* PreviewButton = nullptr;
    QPushButton* PrintButton = nullptr;
    QPushButton* SaveButton = nullptr;
    QPushButton* LoadButton = nullptr;
    QPushButton* DefaultButton = nullptr;
    QPushButton* ExitButton = nullptr;
    QPushButton* HelpButton = nullptr;
    QPushButton* MapButton = nullptr;

    QWidget* PreviewWindow = nullptr;
    QLabel* PreviewView = nullptr;
    QWidget* ProgressWindow = nullptr;
    QProgressBar* ProgressBar = nullptr;

    // Every window and control by its identifier number.
    std::map<ControlId, QWidget*> ById;
};

// Builds the windows, and MainWindow's controls as MainControls() describes them: MainWindow
// shown, PreviewWindow and ProgressWindow hidden, the controls in ControlFont.
std::unique_ptr<AppWindows> OpenWindows(const QFont& controlFont,
                                        const std::array<QImage, ColorCount>& swatches);

// Shows an image in an image view at its top-left corner; the view takes the image's size plus
// its border. A null image clears the view.
void SetViewImage(QLabel* view, const QImage& image);

// Sets an option from the program. Exclusive groups refuse to clear their set option, which a
// settings file may ask for, so the group's exclusivity is lifted for the change.
void SetOption(QButtonGroup* group, QAbstractButton* option, bool set);

} // namespace cellweave
