// The session rule: which compositors carry the strip, and what TABULO_SESSION forces.
#include "base/session_choice.h"

#include <gtest/gtest.h>

namespace {

using base::Session;

TEST(SessionChoice, WaylandOnlyWhereTheCompositorTakesPanelsAndListsWindows)
{
    const std::vector<std::string> sway = {"wl_shm", "zwlr_layer_shell_v1", "zwlr_foreign_toplevel_manager_v1"};
    // Plasma lists its windows through its own protocol, which counts as much as the one in the
    // sway list.
    const std::vector<std::string> plasma = {"zwlr_layer_shell_v1", "org_kde_plasma_window_management"};
    const std::vector<std::string> mutter = {"wl_shm", "xdg_wm_base", "gtk_shell1"};
    // Half of the pair each, to show that neither panels nor a window list is enough when nothing
    // is forced.
    const std::vector<std::string> layersOnly = {"zwlr_layer_shell_v1"};
    const std::vector<std::string> listOnly = {"zwlr_foreign_toplevel_manager_v1"};
    struct Case {
        const char* name;
        std::optional<std::string> forced;
        bool waylandDisplay;
        std::vector<std::string> globals;
        Session expected;
    };
    // A forced x11 wins even on sway. A forced wayland waives the window list but not the layer
    // shell or the compositor: layersOnly gives Wayland, while mutter and an empty list without a
    // display give X11.
    const Case cases[] = {
        {"sway", std::nullopt, true, sway, Session::Wayland},
        {"KDE Plasma", std::nullopt, true, plasma, Session::Wayland},
        {"GNOME", std::nullopt, true, mutter, Session::X11},
        {"panels but no window list", std::nullopt, true, layersOnly, Session::X11},
        {"window list but no panels", std::nullopt, true, listOnly, Session::X11},
        {"no WAYLAND_DISPLAY", std::nullopt, false, sway, Session::X11},
        {"no compositor answering", std::nullopt, true, {}, Session::X11},
        {"x11 forced on sway", "x11", true, sway, Session::X11},
        {"wayland forced without a window list", "wayland", true, layersOnly, Session::Wayland},
        {"wayland forced on GNOME: nothing to put a strip on", "wayland", true, mutter, Session::X11},
        {"wayland forced without a compositor", "wayland", false, {}, Session::X11},
        {"unknown value counts as unset", "mir", true, sway, Session::Wayland},
    };
    // The display flag counts apart from the globals: sway's full list with the flag false still
    // gives X11.
    for (const auto& c : cases)
        EXPECT_EQ(base::chooseSession(c.forced, c.waylandDisplay, c.globals), c.expected) << c.name;
}

} // namespace
