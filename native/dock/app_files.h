// What the file system says about applications: path parts, bundle identifiers, desktop entries.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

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

// Reads desktop entries with GIO's rules for a usable application: Type=Application, a Name,
// and the TryExec and Exec programs installed. Program lookups are remembered, so one reader
// serves a whole scan.
class DesktopEntryReader {
public:
    // Nothing when the file is not a valid application entry.
    std::optional<DesktopEntry> read(const std::string& path);

private:
    bool programInstalled(const std::string& program);
    std::unordered_map<std::string, bool> programs_;
};

} // namespace tabulo::dock
