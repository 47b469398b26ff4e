// SPDX-License-Identifier: MIT
#include "ui/SpinField.h"

#include "common/Numbers.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QToolButton>

#include <algorithm>

namespace cellweave {

namespace {
constexpr int ArrowWidth = 16;
}

SpinField::SpinField(int minimum, int maximum, SpinTyping typing, QWidget* parent)
    : QWidget(parent), minimum_(minimum), maximum_(maximum), edit_(new QLineEdit(this)),
      up_(new QToolButton(this)), down_(new QToolButton(this)) {
    edit_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edit_->setReadOnly(typing == SpinTyping::ReadOnly);
    edit_->installEventFilter(this);
    setFocusProxy(edit_);
    setFocusPolicy(Qt::StrongFocus);

    for (QToolButton* button : {up_, down_}) {
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRepeat(true);
    }
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    connect(up_, &QToolButton::clicked, this, [this] { StepBy(1); });
    connect(down_, &QToolButton::clicked, this, [this] { StepBy(-1); });
    // textEdited comes only from the user, so programmatic SetText stays silent
    connect(edit_, &QLineEdit::textEdited, this, [this] { Raise(); });
}

QString SpinField::Text() const {
    return edit_->text();
}

void SpinField::SetText(const QString& text) {
    const QSignalBlocker block(edit_);
    edit_->setText(text);
}

std::int32_t SpinField::Number() const {
    return ParseNumber(edit_->text().toStdString());
}

void SpinField::SetNumber(std::int32_t number) {
    SetText(QString::number(number));
}

void SpinField::StepBy(int steps) {
    const std::int64_t next =
        std::clamp<std::int64_t>(std::int64_t{Number()} + steps, minimum_, maximum_);
    SetNumber(static_cast<std::int32_t>(next));
    Raise();
}

bool SpinField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_) {
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            Raise();
            break;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Up || key == Qt::Key_Down) {
                StepBy(key == Qt::Key_Up ? 1 : -1);
                return true;
            }
            break;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SpinField::resizeEvent(QResizeEvent* event) {
    const int w = event->size().width();
    const int h = event->size().height();
    edit_->setGeometry(0, 0, w - ArrowWidth, h);
    up_->setGeometry(w - ArrowWidth, 0, ArrowWidth, h / 2);
    down_->setGeometry(w - ArrowWidth, h / 2, ArrowWidth, h - h / 2);
}

} // namespace cellweave
