// SPDX-License-Identifier: MIT
#include "ui/WindowDecorations.h"

#include <QGuiApplication>
#include <QWidget>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace cellweave {

namespace {

// The _MOTIF_WM_HINTS property: flags, functions, decorations, input mode, status.
constexpr std::uint32_t MotifHintsFunctions = 1u << 0;
constexpr std::uint32_t MotifHintsDecorations = 1u << 1;
constexpr std::uint32_t MotifFunctionMove = 1u << 2;
constexpr std::uint32_t MotifDecorationBorder = 1u << 1;
constexpr std::uint32_t MotifDecorationTitle = 1u << 3;

xcb_atom_t InternAtom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (reply == nullptr) return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

} // namespace

void AskForTitleBarOnly(QWidget* window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) return;
    xcb_connection_t* connection = x11->connection();
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t hintsAtom = InternAtom(connection, "_MOTIF_WM_HINTS");
    if (hintsAtom == XCB_ATOM_NONE) return;
    const std::uint32_t hints[5] = {MotifHintsFunctions | MotifHintsDecorations, MotifFunctionMove,
                                    MotifDecorationBorder | MotifDecorationTitle, 0, 0};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, hintsAtom, hintsAtom, 32, 5, hints);
    xcb_flush(connection);
}

} // namespace cellweave
