// How deeply JSON texts and values nest, measured without recursion.
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

namespace base {

// Deeper than any real preferences file or request; recursive copies and writers stay far
// from the end of the stack below it.
inline constexpr int maxJsonNesting = 1000;
// The Dock's property-list reader refuses containers nested deeper than this (the file's own
// top-level dictionary counts as the first level).
inline constexpr int maxPlistNesting = 256;

// Deepest nesting of arrays and objects in a JSON text (0 for a scalar). Counting stops at
// limit + 1. The text need not be valid JSON; brackets inside strings do not count.
int jsonTextNesting(std::string_view text, int limit);

// Levels of a parsed value as the Dock's reader counts them: a scalar, [] and {} are one level,
// each container around them one more. Counting stops at limit + 1.
int jsonValueNesting(const nlohmann::json& value, int limit);

} // namespace base
