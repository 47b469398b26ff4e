// SPDX-License-Identifier: MIT
#pragma once

#include "settings/SettingsFile.h"
#include "ui/ControlId.h"

#include <optional>
#include <span>
#include <string>
#include <variant>

class QWidget;

namespace cellweave {

struct AppWindows;

enum class ControlKind {
    Frame,
    Label,
    Option,
    Check,
    Button,
    Spin,         // typed text is kept as typed
    StepOnlySpin, // only the arrows change it
    SampleField,  // read-only
    CapitalsField,
    DigitsField,
    SwatchView,
};

// Options of one group exclude each other.
enum class OptionGroup { None, Orientation, Marker, NumberingScheme };

// What the bound controls of MainWindow show: the control lines of the settings file, and the
// numbering texts, which the file keeps among its stored values instead.
struct ControlValues {
    ControlStates States;
    std::string FirstRowText;
    std::string FirstColumnText;
    std::string NumberingGapText;
};

// The numbering scheme options share one array of the file's control lines.
struct SchemeOptionAt {
    int Index;
};

// The value a control shows and where it is kept: a check state, a spin field's text or number,
// or a text field's text.
using Binding = std::variant<std::monostate, bool ControlStates::*, SchemeOptionAt,
                             std::string ControlStates::*, std::int32_t ControlStates::*,
                             std::string ControlValues::*>;

struct ControlBox {
    int X, Y, W, H;
};

// One control of MainWindow, all that the window builder and the settings binding know of it.
struct ControlRow {
    ControlId Id;
    ControlKind Kind;
    ControlBox Box;
    const char* Text = nullptr; // caption, frame title, or the text it is built with
    const char* ToolTip = nullptr;
    int Minimum = 0; // the spin arrows' range
    int Maximum = 0;
    OptionGroup Group = OptionGroup::None;
    std::optional<ControlId> EnabledBy{}; // the check box that enables it
    Binding Bind{};
    // Hands the built control to its named member of AppWindows, for controls the program
    // reaches by name.
    void (*Keep)(AppWindows& windows, QWidget* control) = nullptr;
};

// Every control of MainWindow in creation order, which is also the stacking and tab order.
std::span<const ControlRow> MainControls();

} // namespace cellweave
