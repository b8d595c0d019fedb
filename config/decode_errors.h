// How the host's readers word a value they cannot take: the key, what was expected, what came.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace config {

// What a value is, briefly: "数字 1.5", "文本 \"3\"", "布尔值 true", "null", "列表", "对象".
std::string describeValue(const nlohmann::json& value);

// "<key> 应为<expected>，实际为<what came>", e.g. "pinned[3].policy 应为文本，实际为数字 3".
std::string wrongType(std::string_view key, std::string_view expected, const nlohmann::json& got);

// For a whole number: not whole at all, or beyond 64 bits; worded as wrongType.
std::string notAnInteger(std::string_view key, const nlohmann::json& got);

// Where a JSON text stops being JSON: "第 3 行第 7 列不是有效的 JSON" (the parser reports a byte
// offset; lines and columns are what a person finds in an editor).
std::string syntaxError(std::string_view text, std::size_t byteOffset);

} // namespace config
