// Locations of Dock items: "file:" URL texts and plain, possibly percent-encoded paths.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tabulo::dock {

// Nothing for a malformed escape or bytes that are not UTF-8 once decoded.
std::optional<std::string> percentDecode(std::string_view text);

// The file path a Dock item's "_CFURLString" points at; nothing when a URL does not parse.
std::optional<std::string> dockItemPath(const std::string& urlText);

} // namespace tabulo::dock
