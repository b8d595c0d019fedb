// Which Qt platform plugin the program runs on.
#include "host/shell/display_platform.h"

#include <cstdlib>

#include "base/session_choice.h"
#include "host/shell/wayland_globals.h"

namespace host {

// Picks the Qt platform plugin from the environment and the compositor's interfaces.
// `chooseDisplay` works only through the two callbacks it is given; `chooseDisplayPlatform`
// supplies the real ones and writes the result to QT_QPA_PLATFORM, which Qt reads while the
// application object is built, so it must run before that.
DisplayChoice chooseDisplay(const EnvironmentLookup& environment, const CompositorGlobals& globals)
{
    const auto set = [&](const char* name) {
        const auto value = environment(name);
        return value && !value->empty();
    };
    if (set("QT_QPA_PLATFORM"))
        return {};
    const std::optional<std::string> forced = environment("TABULO_SESSION");
    const bool wayland = set("WAYLAND_DISPLAY");
    const std::vector<std::string> offered = wayland && forced != "x11" ? globals() : std::vector<std::string> {};
    // The library applies the same rule to the same answers, so both sides pick one session.
    if (base::chooseSession(forced, wayland, offered) == base::Session::Wayland)
        return {std::string("wayland"), false};
    if (!set("DISPLAY"))
        return {};
    // `offered` is filled only if the compositor was asked, so a forced x11 session leaves the
    // flag false.
    return {std::string("xcb"), !offered.empty()};
}

DisplayChoice chooseDisplayPlatform()
{
    const DisplayChoice choice = chooseDisplay(
        [](const std::string& name) -> std::optional<std::string> {
            if (const char* value = std::getenv(name.c_str()))
                return std::string(value);
            return std::nullopt;
        },
        [] { return compositorGlobals(); });
    // Overwrites, because a variable that exists but is empty counted as unset above.
    if (choice.plugin)
        ::setenv("QT_QPA_PLATFORM", choice.plugin->c_str(), 1);
    return choice;
}

} // namespace host
