// Decoding the preferences record and app references with the host's reading rules.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "config/preferences.h"

namespace config {

// App lists decoded while the file was parsed, keyed by their array in the parsed value (left
// empty there): large lists never exist as a whole JSON tree.
struct DecodedApps {
    std::vector<App> apps;
    base::Result<> decoded; // the first item's decoding error
};
using DecodedLists = std::map<const nlohmann::json*, DecodedApps>;

// Keys matched without regard to letter case, unknown keys ignored, missing or null keys leave
// fields unchanged, a wrong type is an error naming the key ("pinned[3].policy 应为文本，…") and
// leaving `into` untouched.
base::Result<> decodePreferences(const nlohmann::json& value, Preferences& into, DecodedLists* decoded = nullptr);
// A member of the wrong type is skipped and the first such error returned; the rest are still read.
base::Result<> decodeApp(const nlohmann::json& value, App& into, const std::string& field = "app");

} // namespace config
