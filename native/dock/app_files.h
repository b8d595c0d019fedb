// What the file system says about applications: path parts, bundle identifiers, desktop entries.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "native/model/path_names.h"

namespace tabulo::dock {

// The path parts live with the model values; dock code names them as its own.
using tabulo::deletingPathExtension;
using tabulo::lastPathComponent;
using tabulo::pathExtension;
using tabulo::standardizedPath;
std::string lowercaseAscii(std::string_view text);

bool fileExists(const std::string& path);

// CFBundleIdentifier from Contents/Info.plist of an ".app" bundle (binary or XML).
std::optional<std::string> bundleIdentifierAt(const std::string& path);

// Told each folder or file a scan's answer depends on, before the scan reads it.
using DependsOn = std::function<void(const std::string& path)>;

struct DesktopEntry {
    std::string name;
    // NoDisplay or Hidden: the entry exists but asks not to be offered.
    bool concealed = false;
};

// Reads desktop entries with GIO's rules for a usable application: Type=Application, a Name,
// and the TryExec and Exec programs installed. Program lookups are remembered, so one reader
// serves a whole scan; the folders a lookup searched go to `dependsOn`.
class DesktopEntryReader {
public:
    explicit DesktopEntryReader(DependsOn dependsOn = {})
        : dependsOn_(std::move(dependsOn))
    {
    }
    // Nothing when the file is not a valid application entry.
    std::optional<DesktopEntry> read(const std::string& path);

private:
    bool programInstalled(const std::string& program);
    std::unordered_map<std::string, bool> programs_;
    DependsOn dependsOn_;
    bool searchPathWatched_ = false;
};

} // namespace tabulo::dock
