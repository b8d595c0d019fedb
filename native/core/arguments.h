// Reading command arguments: each kind only from its own JSON type, anything else counts as absent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tabulo {

// JSON true or false.
std::optional<bool> booleanArgument(const nlohmann::json& args, std::string_view key);
// A JSON number whose value is integral and fits 64 bits (2 and 2.0 alike).
std::optional<int64_t> integerArgument(const nlohmann::json& args, std::string_view key);
// A JSON string.
std::optional<std::string> textArgument(const nlohmann::json& args, std::string_view key);

} // namespace tabulo
