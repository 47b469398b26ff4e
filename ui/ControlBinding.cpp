// SPDX-License-Identifier: MIT
#include "ui/ControlBinding.h"

#include "common/Numbers.h"
#include "ui/SpinField.h"
#include "ui/TextField.h"
#include "ui/Windows.h"

#include <QAbstractButton>
#include <QButtonGroup>

namespace cellweave {

namespace {

// Copies values between the window's controls and a ControlValues, using one walk over the control
// table for both directions. The alternative held in a row's Bind picks the transfer function, and
// Direction decides whether its getter or its setter runs. ApplyControls writes the values before
// it refreshes which controls are enabled. The controls must already be registered in ById.
enum class Direction { FromControl, ToControl };

// Joins the lambdas into one visitor. std::visit needs a match for each alternative, so adding one
// to Binding without a lambda here fails to compile.
template <class... Visitors> struct Overloaded : Visitors... { using Visitors::operator()...; };

template <class Value, class Get, class Set>
void Exchange(Value& value, Direction direction, Get get, Set set) {
    if (direction == Direction::FromControl) {
        value = get();
    } else {
        set(value);
    }
}

// Options are set within their group, which may leave the whole group clear.
void TransferCheck(QWidget* control, bool& value, Direction direction) {
    // The cast is unchecked, so a row bound to a flag must build a button class. QAbstractButton
    // covers both check boxes and options.
    auto* button = static_cast<QAbstractButton*>(control);
    Exchange(
        value, direction, [button] { return button->isChecked(); },
        [button](bool set) {
            // In an exclusive group Qt ignores setChecked(false) on the checked button, so a
            // grouped button takes a separate route.
            if (QButtonGroup* group = button->group()) {
                SetOption(group, button, set);
            } else {
                button->setChecked(set);
            }
        });
}

void TransferSpinText(QWidget* control, std::string& value, Direction direction) {
    auto* spin = static_cast<SpinField*>(control);
    Exchange(
        value, direction, [spin] { return spin->Text().toStdString(); },
        [spin](const std::string& text) { spin->SetText(QString::fromStdString(text)); });
}

void TransferSpinNumber(QWidget* control, std::int32_t& value, Direction direction) {
    auto* spin = static_cast<SpinField*>(control);
    Exchange(
        value, direction, [spin] { return spin->Number(); },
        [spin](std::int32_t number) { spin->SetNumber(number); });
}

void TransferFieldText(QWidget* control, std::string& value, Direction direction) {
    auto* field = static_cast<TextField*>(control);
    Exchange(
        value, direction, [field] { return field->text().toStdString(); },
        [field](const std::string& text) { field->SetText(QString::fromStdString(text)); });
}

// Reading and applying go through this one place, so that a control cannot be read from one
// field and written to another.
void Transfer(const AppWindows& windows, ControlValues& values, Direction direction) {
    for (const ControlRow& row : MainControls()) {
        // Looked up before Bind is examined, so even unbound rows such as labels and frames need
        // an entry in ById.
        QWidget* control = windows.ById.at(row.Id);
        ControlStates& states = values.States;
        std::visit(
            Overloaded{
                [](std::monostate) {},
                [&](bool ControlStates::*flag) { TransferCheck(control, states.*flag, direction); },
                [&](SchemeOptionAt option) {
                    TransferCheck(control, states.NumberingSchemeOptions[option.Index], direction);
                },
                [&](std::string ControlStates::*text) {
                    TransferSpinText(control, states.*text, direction);
                },
                [&](std::int32_t ControlStates::*number) {
                    TransferSpinNumber(control, states.*number, direction);
                },
                [&](std::string ControlValues::*text) {
                    TransferFieldText(control, values.*text, direction);
                },
            },
            row.Bind);
    }
}

} // namespace

ControlValues ReadControls(const AppWindows& windows) {
    ControlValues values;
    Transfer(windows, values, Direction::FromControl);
    return values;
}

void ApplyControls(AppWindows& windows, const ControlValues& values) {
    // Transfer takes its values by mutable reference because it can also read into them; the copy
    // lets the caller's values stay const.
    ControlValues copy = values;
    Transfer(windows, copy, Direction::ToControl);
    // Must come last, since it reads the check boxes just set: applying a cleared NumberingCheck
    // disables FontButton.
    ApplyEnableRules(windows);
}

void ApplyEnableRules(AppWindows& windows) {
    for (const ControlRow& row : MainControls()) {
        // Rows without a controlling check box keep whatever enabled state they have.
        if (!row.EnabledBy) continue;
        const auto* check = static_cast<const QAbstractButton*>(windows.ById.at(*row.EnabledBy));
        windows.ById.at(row.Id)->setEnabled(check->isChecked());
    }
}

ControlValues ControlValuesOf(const SettingsFile& file) {
    return {.States = file.Controls,
            .FirstRowText = file.Stored.FirstRow,
            .FirstColumnText = file.Stored.FirstColumn,
            .NumberingGapText = DecimalText(file.Stored.NumberingGap)};
}

} // namespace cellweave
