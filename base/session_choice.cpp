// The session rule: Wayland where the compositor can carry the whole strip, else X11.
#include "base/session_choice.h"

#include <algorithm>

namespace base {
namespace {

bool offers(const std::vector<std::string>& globals, const char* name)
{
    return std::find(globals.begin(), globals.end(), name) != globals.end();
}

} // namespace

bool compositorTakesStrip(const std::vector<std::string>& globals)
{
    // The layer shell is a must; either of the two window lists will do.
    return offers(globals, "zwlr_layer_shell_v1")
        && (offers(globals, "zwlr_foreign_toplevel_manager_v1") || offers(globals, "org_kde_plasma_window_management"));
}

Session chooseSession(const std::optional<std::string>& forced, bool waylandDisplay,
                      const std::vector<std::string>& globals)
{
    // Tested first, so forced X11 wins even over a capable compositor; an unset forced equals
    // neither word.
    if (forced == "x11")
        return Session::X11;
    if (!waylandDisplay)
        return Session::X11;
    // Forcing waives the window list: with zwlr_layer_shell_v1 alone this gives Wayland, while the
    // unforced rule below gives X11.
    if (forced == "wayland")
        return offers(globals, "zwlr_layer_shell_v1") ? Session::Wayland : Session::X11;
    return compositorTakesStrip(globals) ? Session::Wayland : Session::X11;
}

} // namespace base
