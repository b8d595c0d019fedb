// Which Qt platform plugin the program runs on, chosen before the application object exists.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace host {

using EnvironmentLookup = std::function<std::optional<std::string>(const std::string&)>;
// The interfaces the Wayland compositor offers; asked only when the answer matters.
using CompositorGlobals = std::function<std::vector<std::string>()>;

// Where the strip runs as the compositor's panel, Qt draws the settings window and dialogs on
// Wayland too. Otherwise the strip, its reserved band and the window list are X11 work: Qt would
// pick its Wayland plugin whenever one is installed and WAYLAND_DISPLAY is set, which leaves the
// strip a floating window that sees only X11 programs; so where an X server answers (XWayland
// included) Qt is told to use it. A platform the user set is theirs.
struct DisplayChoice {
    std::optional<std::string> plugin;
    // A Wayland compositor answered that can carry no strip of ours (GNOME's): the X11 strip runs
    // through XWayland and sees only X11 programs.
    bool onlyX11Programs = false;
};
DisplayChoice chooseDisplay(const EnvironmentLookup& environment, const CompositorGlobals& globals);

// Reads the real environment and sets QT_QPA_PLATFORM when a plugin must be forced.
DisplayChoice chooseDisplayPlatform();

} // namespace host
