// The Finder's order of names: case-insensitive, runs of digits compared by their value.
#pragma once

#include <string_view>

namespace tabulo::dock {

// Negative, zero or positive as `a` sorts before, with or after `b`.
int finderCompare(std::string_view a, std::string_view b);

} // namespace tabulo::dock
