// SPDX-License-Identifier: MIT
#include "ui/ControlTable.h"

#include "ui/SpinField.h"
#include "ui/TextField.h"
#include "ui/Windows.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <array>
#include <type_traits>

namespace cellweave {

namespace {

// Describes the main window as a table of rows, so that building it, exchanging its values and
// enabling its controls draw on the same data. A row joins a control's place and texts to its
// settings binding, its controlling check box and a function that stores the built widget in
// AppWindows. ControlBinding.cpp walks the rows through MainControls(), finds each widget by Id
// and follows Bind or EnabledBy. Keep and KeepAt are instantiated for one member or slot at a
// time, which lets a row hold them as plain function pointers.
template <auto Member> void Keep(AppWindows& windows, QWidget* control) {
    using Control = std::remove_pointer_t<std::remove_reference_t<decltype(windows.*Member)>>;
    // The target class is worked out from the member: for one declared as QCheckBox*, the decltype
    // is QCheckBox*&, and stripping the reference and then the pointer leaves QCheckBox. The cast
    // yields null when the built widget is of another class, so a row's Kind has to produce the
    // class its member is declared with. dynamic_cast also needs the complete class, which is why
    // the widget headers are included here although the rows themselves name no widget class.
    windows.*Member = dynamic_cast<Control*>(control);
}

// Does for one slot of an array member what Keep does for a single pointer, taking the class from
// the array's value_type. Index is a template argument because ControlRow::Keep has no parameter
// for it. KeepAt<&W::NumberingSchemeOptions, 2>, for example, is a function that stores
// NumberingSchemeOption3 in slot 2. That row also binds SchemeOptionAt{2}, and the two numbers
// must agree, or the widget's slot would no longer match the slot of its saved state. Index must
// lie within the array.
template <auto Member, int Index> void KeepAt(AppWindows& windows, QWidget* control) {
    using Control = std::remove_pointer_t<
        typename std::remove_reference_t<decltype(windows.*Member)>::value_type>;
    (windows.*Member)[Index] = dynamic_cast<Control*>(control);
}

using Id = ControlId;
using Kind = ControlKind;
using Group = OptionGroup;
using S = ControlStates;
using W = AppWindows;

// Shared by the five colour buttons, so their wording cannot drift apart. The two spaces at either
// end match the other tips in the table. Rows hold bare pointers to their texts, so a text has to
// outlive the table, as a string literal does.
constexpr const char* ColorTip = "  click to open color selector  ";
// These constants turn ColorIndex values into the int that KeepAt takes as a template argument.
// One value selects both the button's slot in ColorButtons and the view's slot in SwatchViews.
// Application::ShowSwatch finds the view by the same cast, so slots must follow ColorIndex and not
// the order on screen.
constexpr int Line = static_cast<int>(ColorIndex::Line);
// A swatch view starts where its button ends: the background button begins at 165 and is 80 wide,
// so its view begins at 245. The view is 30 wide and ends at 275, which leaves 10 before the next
// button at 285. Widening a button means moving its view as well.
constexpr int Background = static_cast<int>(ColorIndex::Background);
// The number colour button follows NumberingCheck, but its swatch view has no EnabledBy, so
// ApplyEnableRules leaves the view alone when numbering is switched off. The same holds for the
// marker and number background views.
constexpr int Number = static_cast<int>(ColorIndex::Number);
// Markers stand at 285, to the left of Numbers at 405. If the two constants were swapped in the
// view rows, a new marker colour would show up beside the Numbers button.
constexpr int Marker = static_cast<int>(ColorIndex::Marker);
// Separate from Background: both swatches can show the transparent mark, but the font sample takes
// its back colour from Background alone.
constexpr int NumberBack = static_cast<int>(ColorIndex::NumberBack);

// clang-format off
const auto Rows = std::to_array<ControlRow>({
    {.Id = Id::OrientationFrame, .Kind = Kind::Frame, .Box = {30, 10, 270, 120},
     .Text = "Hex Orientation"},
    {.Id = Id::VerticalOption, .Kind = Kind::Option, .Box = {60, 40, 185, 30},
     .Text = "Vertical (flat sides up)", .Group = Group::Orientation,
     .Bind = &S::VerticalOption, .Keep = Keep<&W::VerticalOption>},
    {.Id = Id::HorizontalOption, .Kind = Kind::Option, .Box = {60, 80, 185, 30},
     .Text = "Horizontal (points up)", .Group = Group::Orientation,
     .Bind = &S::HorizontalOption, .Keep = Keep<&W::HorizontalOption>},
    {.Id = Id::HexSideLabel, .Kind = Kind::Label, .Box = {30, 160, 210, 20},
     .Text = "Size in pixels of 1 hex side"},
    {.Id = Id::HexSideSpin, .Kind = Kind::Spin, .Box = {240, 150, 60, 30},
     .ToolTip = "  min. = 5, max. = 600  ", .Minimum = 5, .Maximum = 600,
     .Bind = &S::HexSideSpinText, .Keep = Keep<&W::HexSideSpin>},
    {.Id = Id::HexesPerRowLabel, .Kind = Kind::Label, .Box = {30, 200, 120, 20},
     .Text = "Hexes in 1 row"},
    {.Id = Id::HexesPerRowSpin, .Kind = Kind::Spin, .Box = {230, 190, 70, 30},
     .ToolTip = "  min. = 1, max. = 1000  ", .Minimum = 1, .Maximum = 1000,
     .Bind = &S::HexesPerRowSpinText, .Keep = Keep<&W::HexesPerRowSpin>},
    {.Id = Id::HexesPerColumnLabel, .Kind = Kind::Label, .Box = {30, 240, 150, 20},
     .Text = "Hexes in 1 column"},
    {.Id = Id::HexesPerColumnSpin, .Kind = Kind::Spin, .Box = {230, 230, 70, 30},
     .ToolTip = "  min. = 1, max. = 1000  ", .Minimum = 1, .Maximum = 1000,
     .Bind = &S::HexesPerColumnSpinText, .Keep = Keep<&W::HexesPerColumnSpin>},
    {.Id = Id::AntiAliasCheck, .Kind = Kind::Check, .Box = {30, 280, 200, 30},
     .Text = "Anti-alias hex grid lines", .ToolTip = "  creates a smoother image  ",
     .Bind = &S::AntiAliasCheck, .Keep = Keep<&W::AntiAliasCheck>},
    {.Id = Id::IndentFirstCheck, .Kind = Kind::Check, .Box = {30, 320, 200, 30},
     .Text = "Indent 1st column / row",
     .ToolTip = "  indent 1st column (vertical) or row (horizontal)  ",
     .Bind = &S::IndentFirstCheck, .Keep = Keep<&W::IndentFirstCheck>},
    {.Id = Id::LineThicknessLabel, .Kind = Kind::Label, .Box = {30, 365, 200, 20},
     .Text = "Thickness of hex grid line"},
    {.Id = Id::LineThicknessSpin, .Kind = Kind::Spin, .Box = {255, 355, 40, 30},
     .ToolTip = "  min. = 1, max. = 9  ", .Minimum = 1, .Maximum = 9,
     .Bind = &S::LineThicknessSpinText, .Keep = Keep<&W::LineThicknessSpin>},
    {.Id = Id::MarkersFrame, .Kind = Kind::Frame, .Box = {30, 390, 260, 103}},
    {.Id = Id::CenterMarkersCheck, .Kind = Kind::Check, .Box = {60, 410, 150, 20},
     .Text = "Center Markers", .Bind = &S::CenterMarkersCheck,
     .Keep = Keep<&W::CenterMarkersCheck>},
    {.Id = Id::DotsOption, .Kind = Kind::Option, .Box = {80, 435, 70, 20}, .Text = "Dots",
     .Group = Group::Marker, .EnabledBy = Id::CenterMarkersCheck, .Bind = &S::DotsOption,
     .Keep = Keep<&W::DotsOption>},
    {.Id = Id::CrosshairsOption, .Kind = Kind::Option, .Box = {80, 460, 110, 20},
     .Text = "Crosshairs", .Group = Group::Marker, .EnabledBy = Id::CenterMarkersCheck,
     .Bind = &S::CrosshairsOption, .Keep = Keep<&W::CrosshairsOption>},
    {.Id = Id::SidelessCheck, .Kind = Kind::Check, .Box = {30, 503, 150, 20},
     .Text = "Sideless Hexes", .ToolTip = "  do not draw hex sides, just vertices  ",
     .Bind = &S::SidelessCheck, .Keep = Keep<&W::SidelessCheck>},
    {.Id = Id::StubSizeSpin, .Kind = Kind::StepOnlySpin, .Box = {200, 503, 50, 25},
     .Text = "10", .ToolTip = "  adjusts size of truncated hex sides  ", .Minimum = 5,
     .Maximum = 20, .EnabledBy = Id::SidelessCheck, .Bind = &S::StubSizeSpinNumber,
     .Keep = Keep<&W::StubSizeSpin>},
    {.Id = Id::StubSizeLabel, .Kind = Kind::Label, .Box = {255, 503, 40, 25}, .Text = "size",
     .EnabledBy = Id::SidelessCheck},
    {.Id = Id::NumberingFrame, .Kind = Kind::Frame, .Box = {350, 10, 300, 510}},
    {.Id = Id::NumberingCheck, .Kind = Kind::Check, .Box = {380, 40, 150, 20},
     .Text = "Hex Numbering", .ToolTip = "  places a unique hex no. in each hex  ",
     .Bind = &S::NumberingCheck, .Keep = Keep<&W::NumberingCheck>},
    {.Id = Id::NumberingSchemeOption1, .Kind = Kind::Option, .Box = {400, 80, 200, 20},
     .Text = "0101 - columns on left", .ToolTip = "  0101, 0201, 0301, ...  ",
     .Group = Group::NumberingScheme, .EnabledBy = Id::NumberingCheck,
     .Bind = SchemeOptionAt{0}, .Keep = KeepAt<&W::NumberingSchemeOptions, 0>},
    {.Id = Id::NumberingSchemeOption2, .Kind = Kind::Option, .Box = {400, 120, 170, 20},
     .Text = "0101 - rows on left", .ToolTip = "  0101, 0102, 0103, ...  ",
     .Group = Group::NumberingScheme, .EnabledBy = Id::NumberingCheck,
     .Bind = SchemeOptionAt{1}, .Keep = KeepAt<&W::NumberingSchemeOptions, 1>},
    {.Id = Id::NumberingSchemeOption3, .Kind = Kind::Option, .Box = {400, 160, 200, 20},
     .Text = "AA01 - columns on left", .ToolTip = "  AA01, AB01, AC01, ...  ",
     .Group = Group::NumberingScheme, .EnabledBy = Id::NumberingCheck,
     .Bind = SchemeOptionAt{2}, .Keep = KeepAt<&W::NumberingSchemeOptions, 2>},
    {.Id = Id::NumberingSchemeOption4, .Kind = Kind::Option, .Box = {400, 200, 170, 20},
     .Text = "AA01 - rows on left", .ToolTip = "  AA01, AA02, AA03, ...  ",
     .Group = Group::NumberingScheme, .EnabledBy = Id::NumberingCheck,
     .Bind = SchemeOptionAt{3}, .Keep = KeepAt<&W::NumberingSchemeOptions, 3>},
    {.Id = Id::NumberingSchemeOption5, .Kind = Kind::Option, .Box = {400, 240, 130, 20},
     .Text = "Column, Row", .ToolTip = "  1,1, 2,1, 3,1, ...  ",
     .Group = Group::NumberingScheme, .EnabledBy = Id::NumberingCheck,
     .Bind = SchemeOptionAt{4}, .Keep = KeepAt<&W::NumberingSchemeOptions, 4>},
    {.Id = Id::NumberingSchemeOption6, .Kind = Kind::Option, .Box = {400, 280, 130, 20},
     .Text = "Row, Column", .ToolTip = "  1,1, 1,2, 1,3, ...  ",
     .Group = Group::NumberingScheme, .EnabledBy = Id::NumberingCheck,
     .Bind = SchemeOptionAt{5}, .Keep = KeepAt<&W::NumberingSchemeOptions, 5>},
    {.Id = Id::NumbersAtBottomCheck, .Kind = Kind::Check, .Box = {400, 320, 220, 20},
     .Text = "Numbers at bottom of hex", .EnabledBy = Id::NumberingCheck,
     .Bind = &S::NumbersAtBottomCheck, .Keep = Keep<&W::NumbersAtBottomCheck>},
    {.Id = Id::FontButton, .Kind = Kind::Button, .Box = {400, 355, 80, 30}, .Text = "Font",
     .ToolTip = "  click to select font for numbering  ", .EnabledBy = Id::NumberingCheck,
     .Keep = Keep<&W::FontButton>},
    {.Id = Id::FontSample, .Kind = Kind::SampleField, .Box = {480, 355, 80, 30},
     .Text = "1234", .ToolTip = "  font sample  ", .EnabledBy = Id::NumberingCheck,
     .Keep = Keep<&W::FontSample>},
    {.Id = Id::FirstRowLabel, .Kind = Kind::Label, .Box = {400, 410, 140, 20},
     .Text = "1st Row no.", .EnabledBy = Id::NumberingCheck},
    {.Id = Id::FirstRowField, .Kind = Kind::CapitalsField, .Box = {540, 405, 60, 25},
     .Text = "1", .ToolTip = "  enter hex number or letter of 1st row  ",
     .EnabledBy = Id::NumberingCheck, .Bind = &ControlValues::FirstRowText,
     .Keep = Keep<&W::FirstRowField>},
    {.Id = Id::FirstColumnLabel, .Kind = Kind::Label, .Box = {400, 450, 140, 20},
     .Text = "1st Column no.", .EnabledBy = Id::NumberingCheck},
    {.Id = Id::FirstColumnField, .Kind = Kind::CapitalsField, .Box = {540, 445, 60, 25},
     .Text = "1", .ToolTip = "  enter hex number or letter of 1st column  ",
     .EnabledBy = Id::NumberingCheck, .Bind = &ControlValues::FirstColumnText,
     .Keep = Keep<&W::FirstColumnField>},
    {.Id = Id::NumberingGapLabel, .Kind = Kind::Label, .Box = {400, 490, 140, 20},
     .Text = "numbering gap", .EnabledBy = Id::NumberingCheck},
    {.Id = Id::NumberingGapField, .Kind = Kind::DigitsField, .Box = {540, 485, 60, 25},
     .Text = "0", .ToolTip = "  enter number of blank hexes between numbered hexes  ",
     .EnabledBy = Id::NumberingCheck, .Bind = &ControlValues::NumberingGapText,
     .Keep = Keep<&W::NumberingGapField>},
    {.Id = Id::ColorsFrame, .Kind = Kind::Frame, .Box = {30, 535, 620, 80},
     .Text = "Select Colors"},
    // Left to right the colours go Lines, BG, Markers, Numbers, Num. BG: not ColorIndex order.
    {.Id = Id::LineColorButton, .Kind = Kind::Button, .Box = {45, 565, 80, 30},
     .Text = "Lines", .ToolTip = ColorTip, .Keep = KeepAt<&W::ColorButtons, Line>},
    {.Id = Id::BackgroundColorButton, .Kind = Kind::Button, .Box = {165, 565, 80, 30},
     .Text = "BG", .ToolTip = ColorTip, .Keep = KeepAt<&W::ColorButtons, Background>},
    {.Id = Id::MarkerColorButton, .Kind = Kind::Button, .Box = {285, 565, 80, 30},
     .Text = "Markers", .ToolTip = ColorTip, .EnabledBy = Id::CenterMarkersCheck,
     .Keep = KeepAt<&W::ColorButtons, Marker>},
    {.Id = Id::NumberColorButton, .Kind = Kind::Button, .Box = {405, 565, 80, 30},
     .Text = "Numbers", .ToolTip = ColorTip, .EnabledBy = Id::NumberingCheck,
     .Keep = KeepAt<&W::ColorButtons, Number>},
    {.Id = Id::NumberBackColorButton, .Kind = Kind::Button, .Box = {525, 565, 80, 30},
     .Text = "Num. BG", .ToolTip = ColorTip, .EnabledBy = Id::NumberingCheck,
     .Keep = KeepAt<&W::ColorButtons, NumberBack>},
    // A view takes its swatch's size plus its border once the swatch is shown.
    {.Id = Id::LineSwatchView, .Kind = Kind::SwatchView, .Box = {125, 565, 30, 30},
     .Keep = KeepAt<&W::SwatchViews, Line>},
    {.Id = Id::BackgroundSwatchView, .Kind = Kind::SwatchView, .Box = {245, 565, 30, 30},
     .Keep = KeepAt<&W::SwatchViews, Background>},
    {.Id = Id::MarkerSwatchView, .Kind = Kind::SwatchView, .Box = {365, 565, 30, 30},
     .Keep = KeepAt<&W::SwatchViews, Marker>},
    {.Id = Id::NumberSwatchView, .Kind = Kind::SwatchView, .Box = {485, 565, 30, 30},
     .Keep = KeepAt<&W::SwatchViews, Number>},
    {.Id = Id::NumberBackSwatchView, .Kind = Kind::SwatchView, .Box = {605, 565, 30, 30},
     .Keep = KeepAt<&W::SwatchViews, NumberBack>},
    {.Id = Id::CreateButton, .Kind = Kind::Button, .Box = {30, 635, 70, 30}, .Text = "Create",
     .ToolTip = "  Create hex grid  ", .Keep = Keep<&W::CreateButton>},
    {.Id = Id::PreviewButton, .Kind = Kind::Button, .Box = {110, 635, 70, 30},
     .Text = "Preview", .ToolTip = "  Show / update Preview Window  ",
     .Keep = Keep<&W::PreviewButton>},
    {.Id = Id::PrintButton, .Kind = Kind::Button, .Box = {190, 635, 70, 30}, .Text = "Print",
     .ToolTip = "  Print hex grid on default printer  ", .Keep = Keep<&W::PrintButton>},
    {.Id = Id::SaveButton, .Kind = Kind::Button, .Box = {270, 635, 70, 30}, .Text = "Save",
     .ToolTip = "  Save these values  ", .Keep = Keep<&W::SaveButton>},
    {.Id = Id::LoadButton, .Kind = Kind::Button, .Box = {350, 635, 70, 30}, .Text = "Load",
     .ToolTip = "  Load saved values  ", .Keep = Keep<&W::LoadButton>},
    {.Id = Id::DefaultButton, .Kind = Kind::Button, .Box = {430, 635, 70, 30},
     .Text = "Default", .ToolTip = "  Reset all values  ", .Keep = Keep<&W::DefaultButton>},
    {.Id = Id::ExitButton, .Kind = Kind::Button, .Box = {510, 635, 70, 30}, .Text = "Exit",
     .ToolTip = "  Quit program  ", .Keep = Keep<&W::ExitButton>},
    {.Id = Id::HelpButton, .Kind = Kind::Button, .Box = {590, 635, 60, 30}, .Text = "Help",
     .ToolTip = "  Show Help file  ", .Keep = Keep<&W::HelpButton>},
    // In the gap between the two columns, so that nothing else moves.
    {.Id = Id::MapButton, .Kind = Kind::Button, .Box = {302, 12, 46, 30}, .Text = "Map",
     .ToolTip = "  Lay the grid on a map picture  ", .Keep = Keep<&W::MapButton>},
});
// clang-format on

} // namespace

// The span refers to the static table and copies nothing, so it stays valid for as long as the
// program runs normally. Rows is const but not declared constexpr, so its declaration does not
// promise that it is filled before static objects in other files are initialised. Call this from
// code that runs after startup, not from such an initialiser.
std::span<const ControlRow> MainControls() {
    // Row order matters. A frame comes before the controls inside it, since a later control is
    // stacked above an earlier one: NumberingFrame covers 350 to 650 across and would lie over the
    // numbering options if it came after them. Within a row, the language requires the named
    // fields to follow their order in ControlRow. The type of Bind must suit the widget too:
    // StubSizeSpin binds an integer and is exchanged as a number, while the other spin fields bind
    // strings and are exchanged as text.
    return Rows;
}

} // namespace cellweave
