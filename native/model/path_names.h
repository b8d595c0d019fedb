// Path parts named the way the original desktop names them.
#pragma once

#include <string>
#include <string_view>

namespace tabulo {

// Trailing slashes are ignored.
std::string standardizedPath(std::string_view path);
std::string lastPathComponent(std::string_view path);
// The part after the last dot of the last component, or empty ("Notes.app" → "app").
std::string pathExtension(std::string_view path);
std::string deletingPathExtension(std::string_view name);

} // namespace tabulo
