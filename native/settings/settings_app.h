// One application row of the settings window, as read from the host's app objects.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tabulo {

struct SettingsApp {
    std::string id;
    std::string name;
    std::string path;
    std::string policy;

    // Needs text "id" and "path"; a missing or non-text name or policy falls back.
    static std::optional<SettingsApp> fromJson(const nlohmann::json& value);
    // Exactly the four text keys.
    nlohmann::json dictionary() const;

    bool operator==(const SettingsApp&) const = default;
};

// A list whose elements are all objects, turned into rows (entries without id or path dropped);
// nullopt for anything else, so callers can tell "not a list of objects" from "empty".
std::optional<std::vector<SettingsApp>> settingsAppsFrom(const nlohmann::json& value);

} // namespace tabulo
