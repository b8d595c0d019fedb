// Whether this process runs in a Wayland session.
#include "native/platform/display_session.h"

#include <cstdlib>
#include <string_view>

#include <QGuiApplication>

namespace tabulo {

// Takes the first source that answers: the override, Qt's platform name, then the display
// variables, with empty ones counted as unset.
bool waylandSession()
{
    const char* session = std::getenv("TABULO_SESSION");
    if (session && *session)
        return std::string_view(session) == "wayland";
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return true;
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* x11 = std::getenv("DISPLAY");
    // Both displays set, as with XWayland, gives false.
    return wayland && *wayland && !(x11 && *x11);
}

} // namespace tabulo
