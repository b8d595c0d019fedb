// Decoding the preferences record and app references with the host's reading rules.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "config/preferences.h"

namespace config {

// Keys matched without regard to letter case, unknown keys ignored, missing or null keys leave
// fields unchanged, a wrong type is an error (its text returned, `into` untouched). Empty on success.
std::string decodePreferences(const nlohmann::json& value, Preferences& into);
std::string decodeApp(const nlohmann::json& value, App& into, const std::string& field = "app");

} // namespace config
