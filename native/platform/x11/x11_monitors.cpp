/*
 * Asks the X server behind Qt's own connection for its monitors and copies each rectangle and
 * primary flag out. Each failed step, from a missing Qt application to a missing reply, ends in
 * the same empty list.
 */
#include "native/platform/x11/x11_monitors.h"

#include <cstdlib>

#include <QGuiApplication>

#include <xcb/randr.h>
#include <xcb/xcb.h>

namespace tabulo {

std::vector<Monitor> x11Monitors()
{
    std::vector<Monitor> out;
    if (!qGuiApp || QGuiApplication::platformName() != QStringLiteral("xcb"))
        return out;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return out;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen)
        return out;
    // The 1 asks for active monitors only.
    auto* reply = xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, screen->root, 1), nullptr);
    if (!reply)
        return out;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(reply); it.rem; xcb_randr_monitor_info_next(&it))
        out.push_back({{double(it.data->x), double(it.data->y), double(it.data->width), double(it.data->height)},
                       it.data->primary != 0});
    // The iterator points into the reply, so it is freed after the loop.
    free(reply);
    return out;
}

} // namespace tabulo
