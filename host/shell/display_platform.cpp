// Which Qt platform plugin the strip runs on.
#include "host/shell/display_platform.h"

#include <cstdlib>

namespace host {

std::optional<std::string> forcedPlatformPlugin(const EnvironmentLookup& environment)
{
    const auto set = [&](const char* name) {
        const auto value = environment(name);
        return value && !value->empty();
    };
    if (set("QT_QPA_PLATFORM") || !set("DISPLAY"))
        return std::nullopt;
    return std::string("xcb");
}

void chooseDisplayPlatform()
{
    const auto plugin = forcedPlatformPlugin([](const std::string& name) -> std::optional<std::string> {
        if (const char* value = std::getenv(name.c_str()))
            return std::string(value);
        return std::nullopt;
    });
    if (plugin)
        ::setenv("QT_QPA_PLATFORM", plugin->c_str(), 1);
}

} // namespace host
