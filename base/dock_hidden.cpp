// The Dock's hidden state, read from its two settings.
#include "base/dock_hidden.h"

namespace base {

bool dockIsHidden(const nlohmann::json& settings)
{
    if (!settings.is_object() || settings.empty())
        return false;
    auto autohide = settings.find("autohide");
    auto delay = settings.find("autohide-delay");
    if (autohide == settings.end() || delay == settings.end())
        return false;
    return autohide->is_boolean() && autohide->get<bool>() && delay->is_number()
        && delay->get<double>() == dockHiddenDelay;
}

} // namespace base
