// The session choice on the library's side, from the globals of its own connection.
#include "native/platform/session.h"

#include <cstdlib>
#include <optional>
#include <string>

#include <QGuiApplication>

#include "base/session_choice.h"
#include "native/platform/wayland/wayland_connection.h"

namespace tabulo {
namespace {

std::optional<std::string> environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

bool decide()
{
    const std::optional<std::string> forced = environment("TABULO_SESSION");
    const std::optional<std::string> display = environment("WAYLAND_DISPLAY");
    const bool named = display && !display->empty();
    if (forced == "x11" || !named)
        return false;
    // Tests draw off screen whatever desktop they run in.
    if (qGuiApp && QGuiApplication::platformName() == QStringLiteral("offscreen"))
        return false;
    const auto connection = wayland::WaylandConnection::shared();
    if (!connection)
        return false;
    const bool wayland = base::chooseSession(forced, named, connection->interfaceNames()) == base::Session::Wayland;
    if (wayland) {
        // Kept for the life of the process: every surface and reader of ours shares it.
        static std::shared_ptr<wayland::WaylandConnection> held = connection;
    }
    return wayland;
}

} // namespace

bool waylandSession()
{
    static const bool wayland = decide();
    return wayland;
}

} // namespace tabulo
