#pragma once

#include "ui/ControlId.h"

#include <array>

namespace cellweave {

// Every control of MainWindow right after start-up, in creation (and tab) order. Value is the
// caption, the text, or "caption|state" for check boxes and options.
struct ControlRow {
    ControlId Id;
    int X, Y, W, H;
    bool Enabled;
    const char* ToolTip;
    const char* Value;
};

inline constexpr const char* ColourTip = "  click to open color selector  ";

inline constexpr std::array<ControlRow, 56> StartUpTable{{
    {ControlId::OrientationFrame, 30, 10, 270, 120, true, "", "Hex Orientation"},
    {ControlId::VerticalOption, 60, 40, 185, 30, true, "", "Vertical (flat sides up)|1"},
    {ControlId::HorizontalOption, 60, 80, 185, 30, true, "", "Horizontal (points up)|0"},
    {ControlId::HexSideLabel, 30, 160, 210, 20, true, "", "Size in pixels of 1 hex side"},
    {ControlId::HexSideSpin, 240, 150, 60, 30, true, "  min. = 5, max. = 600  ", "44"},
    {ControlId::HexesPerRowLabel, 30, 200, 120, 20, true, "", "Hexes in 1 row"},
    {ControlId::HexesPerRowSpin, 230, 190, 70, 30, true, "  min. = 1, max. = 1000  ", "10"},
    {ControlId::HexesPerColumnLabel, 30, 240, 150, 20, true, "", "Hexes in 1 column"},
    {ControlId::HexesPerColumnSpin, 230, 230, 70, 30, true, "  min. = 1, max. = 1000  ", "10"},
    {ControlId::AntiAliasCheck, 30, 280, 200, 30, true, "  creates a smoother image  ",
     "Anti-alias hex grid lines|1"},
    {ControlId::IndentFirstCheck, 30, 320, 200, 30, true,
     "  indent 1st column (vertical) or row (horizontal)  ", "Indent 1st column / row|0"},
    {ControlId::LineThicknessLabel, 30, 365, 200, 20, true, "", "Thickness of hex grid line"},
    {ControlId::LineThicknessSpin, 255, 355, 40, 30, true, "  min. = 1, max. = 9  ", "1"},
    {ControlId::MarkersFrame, 30, 390, 260, 103, true, "", ""},
    {ControlId::CenterMarkersCheck, 60, 410, 150, 20, true, "", "Center Markers|0"},
    {ControlId::DotsOption, 80, 435, 70, 20, false, "", "Dots|1"},
    {ControlId::CrosshairsOption, 80, 460, 110, 20, false, "", "Crosshairs|0"},
    {ControlId::SidelessCheck, 30, 503, 150, 20, true, "  do not draw hex sides, just vertices  ",
     "Sideless Hexes|0"},
    {ControlId::StubSizeSpin, 200, 503, 50, 25, false, "  adjusts size of truncated hex sides  ",
     "10"},
    {ControlId::StubSizeLabel, 255, 503, 40, 25, false, "", "size"},
    {ControlId::NumberingFrame, 350, 10, 300, 510, true, "", ""},
    {ControlId::NumberingCheck, 380, 40, 150, 20, true, "  places a unique hex no. in each hex  ",
     "Hex Numbering|1"},
    {ControlId::NumberingSchemeOption1, 400, 80, 200, 20, true, "  0101, 0201, 0301, ...  ",
     "0101 - columns on left|1"},
    {ControlId::NumberingSchemeOption2, 400, 120, 170, 20, true, "  0101, 0102, 0103, ...  ",
     "0101 - rows on left|0"},
    {ControlId::NumberingSchemeOption3, 400, 160, 200, 20, true, "  AA01, AB01, AC01, ...  ",
     "AA01 - columns on left|0"},
    {ControlId::NumberingSchemeOption4, 400, 200, 170, 20, true, "  AA01, AA02, AA03, ...  ",
     "AA01 - rows on left|0"},
    {ControlId::NumberingSchemeOption5, 400, 240, 130, 20, true, "  1,1, 2,1, 3,1, ...  ",
     "Column, Row|0"},
    {ControlId::NumberingSchemeOption6, 400, 280, 130, 20, true, "  1,1, 1,2, 1,3, ...  ",
     "Row, Column|0"},
    {ControlId::NumbersAtBottomCheck, 400, 320, 220, 20, true, "", "Numbers at bottom of hex|0"},
    {ControlId::FontButton, 400, 355, 80, 30, true, "  click to select font for numbering  ",
     "Font"},
    {ControlId::FontSample, 480, 355, 80, 30, true, "  font sample  ", "1234"},
    {ControlId::FirstRowLabel, 400, 410, 140, 20, true, "", "1st Row no."},
    {ControlId::FirstRowField, 540, 405, 60, 25, true, "  enter hex number or letter of 1st row  ",
     "1"},
    {ControlId::FirstColumnLabel, 400, 450, 140, 20, true, "", "1st Column no."},
    {ControlId::FirstColumnField, 540, 445, 60, 25, true,
     "  enter hex number or letter of 1st column  ", "1"},
    {ControlId::NumberingGapLabel, 400, 490, 140, 20, true, "", "numbering gap"},
    {ControlId::NumberingGapField, 540, 485, 60, 25, true,
     "  enter number of blank hexes between numbered hexes  ", "0"},
    {ControlId::ColorsFrame, 30, 535, 620, 80, true, "", "Select Colors"},
    {ControlId::LineColorButton, 45, 565, 80, 30, true, ColourTip, "Lines"},
    {ControlId::BackgroundColorButton, 165, 565, 80, 30, true, ColourTip, "BG"},
    {ControlId::MarkerColorButton, 285, 565, 80, 30, false, ColourTip, "Markers"},
    {ControlId::NumberColorButton, 405, 565, 80, 30, true, ColourTip, "Numbers"},
    {ControlId::NumberBackColorButton, 525, 565, 80, 30, true, ColourTip, "Num. BG"},
    // a view takes its image's size plus its 2-pixel sunken border
    {ControlId::LineSwatchView, 125, 565, 29, 29, true, "", ""},
    {ControlId::BackgroundSwatchView, 245, 565, 29, 29, true, "", ""},
    {ControlId::MarkerSwatchView, 365, 565, 29, 29, true, "", ""},
    {ControlId::NumberSwatchView, 485, 565, 29, 29, true, "", ""},
    {ControlId::NumberBackSwatchView, 605, 565, 29, 29, true, "", ""},
    {ControlId::CreateButton, 30, 635, 70, 30, true, "  Create hex grid  ", "Create"},
    {ControlId::PreviewButton, 110, 635, 70, 30, true, "  Show / update Preview Window  ",
     "Preview"},
    {ControlId::PrintButton, 190, 635, 70, 30, true, "  Print hex grid on default printer  ",
     "Print"},
    {ControlId::SaveButton, 270, 635, 70, 30, true, "  Save these values  ", "Save"},
    {ControlId::LoadButton, 350, 635, 70, 30, true, "  Load saved values  ", "Load"},
    {ControlId::DefaultButton, 430, 635, 70, 30, true, "  Reset all values  ", "Default"},
    {ControlId::ExitButton, 510, 635, 70, 30, true, "  Quit program  ", "Exit"},
    {ControlId::HelpButton, 590, 635, 60, 30, true, "  Show Help file  ", "Help"},
}};

} // namespace cellweave
