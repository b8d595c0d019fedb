// Dock window type for our own top-level windows; Qt's Qt::Tool alone would make them utility windows.
#include "native/platform/x11/window_type.h"

#include "native/platform/compositing.h"
#include "native/platform/keyboard_focus.h"
#include "native/platform/session.h"

#include <algorithm>
#include <cstring>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <xcb/xcb.h>

namespace tabulo {
namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return a;
}

xcb_connection_t* connectionFor(QWidget* window)
{
    // The offscreen platform may offer the X11 interface without a connection behind it.
    if (!qGuiApp || !window || QGuiApplication::platformName() != QStringLiteral("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

} // namespace

std::array<uint32_t, 12> topStrutPartial(int x, int y, int width, int height)
{
    const auto clampToZero = [](int v) { return static_cast<uint32_t>(std::max(0, v)); };
    std::array<uint32_t, 12> strut {};
    // left, right, top, bottom, then start and end of each: only top and its span are used.
    strut[2] = clampToZero(y + height);
    strut[8] = clampToZero(x);
    strut[9] = clampToZero(x + std::max(1, width) - 1);
    return strut;
}

QRect deviceGeometry(const QRect& logical, const QScreen* screen)
{
    if (!screen)
        return logical;
    // Qt keeps a screen's top left in device pixels and scales everything from there.
    const QPoint origin = screen->geometry().topLeft();
    const qreal ratio = screen->devicePixelRatio();
    const QPointF from = QPointF(logical.topLeft() - origin) * ratio + QPointF(origin);
    return {from.toPoint(), (QSizeF(logical.size()) * ratio).toSize()};
}

void reserveTopBand(QWidget* window)
{
    xcb_connection_t* c = connectionFor(window);
    if (!c || !window->isVisible())
        return;
    // The server and the window manager count device pixels, whatever Qt's scale.
    const QRect g = deviceGeometry(window->geometry(), window->screen());
    const auto strut = topStrutPartial(g.x(), g.y(), g.width(), g.height());
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t partial = atom(c, "_NET_WM_STRUT_PARTIAL");
    const xcb_atom_t plain = atom(c, "_NET_WM_STRUT");
    // Older window managers read only the first four values, from the plain property.
    if (plain != XCB_ATOM_NONE)
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, plain, XCB_ATOM_CARDINAL, 32, 4, strut.data());
    if (partial != XCB_ATOM_NONE)
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, partial, XCB_ATOM_CARDINAL, 32, 12, strut.data());
    xcb_flush(c);
}

void takeKeyboardFocus(QWidget* window)
{
    xcb_connection_t* c = connectionFor(window);
    if (!c || !window->isVisible())
        return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    // A window manager is asked as a pager asks, on the user's behalf; without one the focus is set.
    const xcb_atom_t active = atom(c, "_NET_ACTIVE_WINDOW");
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (active != XCB_ATOM_NONE && screen) {
        xcb_client_message_event_t ev {};
        ev.response_type = XCB_CLIENT_MESSAGE;
        ev.format = 32;
        ev.window = id;
        ev.type = active;
        ev.data.data32[0] = 2;
        ev.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(c, 0, screen->root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&ev));
    }
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, id, XCB_CURRENT_TIME);
    xcb_flush(c);
}

void showOnEveryDesktop(QWidget* window)
{
    xcb_connection_t* c = connectionFor(window);
    if (!c)
        return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t desktop = atom(c, "_NET_WM_DESKTOP");
    const xcb_atom_t state = atom(c, "_NET_WM_STATE");
    const xcb_atom_t sticky = atom(c, "_NET_WM_STATE_STICKY");
    if (desktop == XCB_ATOM_NONE || state == XCB_ATOM_NONE || sticky == XCB_ATOM_NONE)
        return;
    constexpr uint32_t everyDesktop = 0xFFFFFFFF;
    // Read by the window manager when it maps the window (Qt adds its own states to what is there).
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, desktop, XCB_ATOM_CARDINAL, 32, 1, &everyDesktop);
    if (!window->isVisible()) {
        xcb_change_property(c, XCB_PROP_MODE_APPEND, id, state, XCB_ATOM_ATOM, 32, 1, &sticky);
        xcb_flush(c);
        return;
    }
    // A mapped window's desktop and state are the window manager's: ask it.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const auto ask = [&](xcb_atom_t type, std::array<uint32_t, 5> data) {
        xcb_client_message_event_t ev {};
        ev.response_type = XCB_CLIENT_MESSAGE;
        ev.format = 32;
        ev.window = id;
        ev.type = type;
        std::copy(data.begin(), data.end(), ev.data.data32);
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&ev));
    };
    // Source 2: a pager acting for the user, which window managers honour without second thoughts.
    ask(desktop, {everyDesktop, 2, 0, 0, 0});
    ask(state, {1 /* add */, sticky, 0, 2, 0});
    xcb_flush(c);
}

void markAsDockWindow(QWidget* window)
{
    xcb_connection_t* c = connectionFor(window);
    if (!c)
        return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t dock = atom(c, "_NET_WM_WINDOW_TYPE_DOCK");
    const xcb_atom_t type = atom(c, "_NET_WM_WINDOW_TYPE");
    if (dock == XCB_ATOM_NONE || type == XCB_ATOM_NONE)
        return;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, type, XCB_ATOM_ATOM, 32, 1, &dock);
    xcb_flush(c);
    // Docks keep the desktop they were mapped on under openbox and others: ours belong on all.
    showOnEveryDesktop(window);
}

bool compositingManagerRunning()
{
    // A Wayland compositor blends every surface.
    if (waylandSession())
        return true;
    if (!qGuiApp || QGuiApplication::platformName() != QStringLiteral("xcb"))
        return false;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return false;
    const xcb_atom_t selection = atom(c, "_NET_WM_CM_S0");
    if (selection == XCB_ATOM_NONE)
        return false;
    auto* reply = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    const bool owned = reply && reply->owner != XCB_NONE;
    free(reply);
    return owned;
}

} // namespace tabulo
