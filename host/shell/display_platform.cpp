// Which Qt platform plugin the program runs on.
#include "host/shell/display_platform.h"

#include <cstdlib>

#include "base/session_choice.h"
#include "host/shell/wayland_globals.h"

namespace host {

std::optional<std::string> forcedPlatformPlugin(const EnvironmentLookup& environment, const CompositorGlobals& globals)
{
    const auto set = [&](const char* name) {
        const auto value = environment(name);
        return value && !value->empty();
    };
    if (set("QT_QPA_PLATFORM"))
        return std::nullopt;
    const std::optional<std::string> forced = environment("TABULO_SESSION");
    const bool wayland = set("WAYLAND_DISPLAY");
    // The library applies the same rule to the same answers, so both sides pick one session.
    const base::Session session =
        base::chooseSession(forced, wayland, wayland && forced != "x11" ? globals() : std::vector<std::string> {});
    if (session == base::Session::Wayland)
        return std::string("wayland");
    if (!set("DISPLAY"))
        return std::nullopt;
    return std::string("xcb");
}

void chooseDisplayPlatform()
{
    const auto plugin = forcedPlatformPlugin(
        [](const std::string& name) -> std::optional<std::string> {
            if (const char* value = std::getenv(name.c_str()))
                return std::string(value);
            return std::nullopt;
        },
        [] { return compositorGlobals(); });
    if (plugin)
        ::setenv("QT_QPA_PLATFORM", plugin->c_str(), 1);
}

} // namespace host
