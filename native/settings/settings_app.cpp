// Reading the host's app objects into settings rows.
#include "native/settings/settings_app.h"
#include "base/i18n.h"

namespace tabulo {

std::optional<SettingsApp> SettingsApp::fromJson(const nlohmann::json& value)
{
    if (!value.is_object())
        return std::nullopt;
    auto id = value.find("id");
    auto path = value.find("path");
    if (id == value.end() || path == value.end() || !id->is_string() || !path->is_string())
        return std::nullopt;
    // The braces fill the members in declaration order, so reordering the struct's strings would
    // mix them up without an error. The general name and "auto" stay unless the lines below find
    // text.
    SettingsApp app {id->get<std::string>(), base::translated(QT_TRANSLATE_NOOP("Tolvane", "应用")),
                     path->get<std::string>(), "auto"};
    if (auto name = value.find("name"); name != value.end() && name->is_string())
        app.name = name->get<std::string>();
    if (auto policy = value.find("policy"); policy != value.end() && policy->is_string())
        app.policy = policy->get<std::string>();
    return app;
}

nlohmann::json SettingsApp::dictionary() const
{
    return {{"id", id}, {"name", name}, {"path", path}, {"policy", policy}};
}

std::optional<std::vector<SettingsApp>> settingsAppsFrom(const nlohmann::json& value)
{
    if (!value.is_array())
        return std::nullopt;
    // One element that is not an object rejects the whole list, while an object without id or path
    // is merely skipped below: [{}, 3] gives nullopt, [{}] an empty list.
    for (const auto& element : value)
        if (!element.is_object())
            return std::nullopt;
    std::vector<SettingsApp> apps;
    apps.reserve(value.size());
    for (const auto& element : value)
        if (auto app = SettingsApp::fromJson(element))
            apps.push_back(std::move(*app));
    return apps;
}

} // namespace tabulo
