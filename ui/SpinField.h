// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>

class QLineEdit;
class QToolButton;

namespace cellweave {

enum class SpinTyping { Allowed, ReadOnly };

// An integer text field with up and down arrows. The arrows step within the range, but typed
// text is kept exactly as typed, also out of range or with trailing junk: the number is whatever
// ParseNumber reads from it. Qt's QSpinBox corrects typed text, so it cannot be used here.
class SpinField : public QWidget {
  public:
    SpinField(int minimum, int maximum, SpinTyping typing, QWidget* parent);

    // Called for every change the user makes: typing, an arrow step, focus gained or lost.
    // Changes made through the setters below never call it.
    std::function<void()> OnEvent;

    QString Text() const;
    void SetText(const QString& text);
    std::int32_t Number() const;
    void SetNumber(std::int32_t number);
    void StepBy(int steps);

    QLineEdit* Editor() const { return edit_; }
    QToolButton* UpButton() const { return up_; }
    QToolButton* DownButton() const { return down_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void Raise() {
        if (OnEvent) OnEvent();
    }

    int minimum_;
    int maximum_;
    QLineEdit* edit_;
    QToolButton* up_;
    QToolButton* down_;
};

} // namespace cellweave
