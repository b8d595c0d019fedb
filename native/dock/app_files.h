// What the file system says about applications: path parts, bundle identifiers, desktop entries.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tabulo::dock {

// Path parts the way the original desktop names them; trailing slashes are ignored.
std::string standardizedPath(std::string_view path);
std::string lastPathComponent(std::string_view path);
// The part after the last dot of the last component, or empty ("Notes.app" → "app").
std::string pathExtension(std::string_view path);
std::string deletingPathExtension(std::string_view name);
std::string lowercaseAscii(std::string_view text);

bool fileExists(const std::string& path);

// CFBundleIdentifier from Contents/Info.plist of an ".app" bundle (binary or XML).
std::optional<std::string> bundleIdentifierAt(const std::string& path);

struct DesktopEntry {
    std::string name;
    // NoDisplay or Hidden: the entry exists but asks not to be offered.
    bool concealed = false;
};

// Nothing when the file is not a valid application entry.
std::optional<DesktopEntry> readDesktopEntry(const std::string& path);

} // namespace tabulo::dock
