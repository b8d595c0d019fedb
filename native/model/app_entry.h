// The native application reference: what the strip draws and launches.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "native/model/running_app.h"

namespace tabulo {

struct AppEntry {
    std::string id;
    std::string name;
    std::string path;
    std::string policy;

    bool operator==(const AppEntry&) const = default;

    // {"id", "name", "path", "policy"}
    nlohmann::json toJson() const;
    // Nothing when the dictionary has no usable path.
    static std::optional<AppEntry> fromDictionary(const nlohmann::json& dictionary);
    static AppEntry fromRunning(const RunningApp& app);
};

} // namespace tabulo
