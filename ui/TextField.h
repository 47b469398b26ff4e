// SPDX-License-Identifier: MIT
#pragma once

#include <QLineEdit>

#include <functional>

namespace cellweave {

enum class TextFieldKind { ReadOnly, UpperCase, DigitsOnly };

// A one-line text field that reports the user's changes and its focus changes through one
// callback. Upper-case fields turn typed letters into capitals before anyone sees the text;
// digit fields refuse every other character.
class TextField : public QLineEdit {
  public:
    TextField(TextFieldKind kind, QWidget* parent);

    // Called for typing and for focus gained or lost; SetText never calls it.
    std::function<void()> OnEvent;

    void SetText(const QString& text);

  protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    void Raise() {
        if (OnEvent) OnEvent();
    }

    TextFieldKind kind_;
};

} // namespace cellweave
