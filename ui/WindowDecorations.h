// SPDX-License-Identifier: MIT
#pragma once

class QWidget;

namespace cellweave {

// Asks an X11 window manager for a title bar and a border alone, and for moving as the only
// function: Qt's own Motif hints for a window without buttons carry no decorations field, which
// leaves every window manager free to add minimise, maximise and close. Does nothing on other
// window systems. The window's native window is created if it has none yet.
void AskForTitleBarOnly(QWidget* window);

} // namespace cellweave
