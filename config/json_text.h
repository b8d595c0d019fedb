// The host's JSON writing and key-lookup conventions, shared by the store and the host.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace config {

// Keys ascending, <>& escaped as \u003c \u003e \u0026, invalid UTF-8 as U+FFFD, numbers in
// their shortest round-tripping text. indent >= 0 pretty-prints with that many spaces per
// level and no trailing newline; indent < 0 gives the compact form.
std::string hostDump(const nlohmann::json& value, int indent = -1);
// The same for records whose members keep their declaration order.
std::string hostDumpOrdered(const nlohmann::ordered_json& value, int indent = -1);

// Exact key first, then the first key equal without regard to ASCII letter case.
// Null when absent or when `object` is not an object.
const nlohmann::json* findKey(const nlohmann::json& object, std::string_view key);

// Appends `text` as a quoted JSON string with the host's escaping.
void appendQuoted(std::string& out, std::string_view text);

// `text` with every byte that is not part of well-formed UTF-8 replaced by U+FFFD.
std::string validUtf8(std::string_view text);

// The shortest text that reads back to the same double; integral values without fraction.
std::string formatNumber(double value);

} // namespace config
