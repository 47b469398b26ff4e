// SPDX-License-Identifier: MIT
#include "ui/TextField.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>

namespace cellweave {

TextField::TextField(TextFieldKind kind, QWidget* parent) : QLineEdit(parent), kind_(kind) {
    setReadOnly(kind == TextFieldKind::ReadOnly);
    if (kind == TextFieldKind::DigitsOnly) {
        setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    }
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (kind_ == TextFieldKind::UpperCase) {
            const QString upper = text.toUpper();
            if (upper != text) {
                const int cursor = cursorPosition();
                SetText(upper);
                setCursorPosition(std::min(cursor, static_cast<int>(upper.size())));
            }
        }
        Raise();
    });
}

void TextField::SetText(const QString& text) {
    const QSignalBlocker block(this);
    setText(text);
}

void TextField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    Raise();
}

void TextField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    Raise();
}

} // namespace cellweave
