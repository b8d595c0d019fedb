// Parsing config.json with its pinned and undo lists decoded item by item as they are read.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "config/preferences_json.h"

namespace config {

// Parses `text` into `root`, except that the items of top-level "pinned" and "undo" arrays (any
// letter case) go straight into `lists` and leave their array empty. Throws what json::parse
// throws.
void parseWithLists(const std::string& text, nlohmann::json& root, DecodedLists& lists);

} // namespace config
