// Dock import from a Linux dock's launchers: desktop entries by file URL or desktop-file id.
#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tabulo::dock {

class AppLocator;

class DockLaunchers {
public:
    virtual ~DockLaunchers() = default;
    // In dock order: "file:" URLs, paths or desktop-file ids; nothing when the dock's list
    // cannot be read at all.
    virtual std::optional<std::vector<std::string>> launchers() = 0;
};

// The desktop-file id of an entry: its path below one of `roots` with "/" turned into "-",
// else its file name.
std::string desktopFileId(const std::string& path, const std::vector<std::string>& roots);

// The answer of either import: Finder first when it is installed and not among the apps already.
nlohmann::json importAnswer(nlohmann::json apps, const std::set<std::string>& seen, AppLocator& locator, bool readable,
                            nlohmann::json skipped, size_t sourceCount);

// The import result of the property-list Dock ({"apps", "readable", "skipped", "sourceCount"})
// with the same skip and duplicate rules. `roots` are the application folders ids are taken from.
nlohmann::json launcherImport(DockLaunchers& source, AppLocator& locator, const std::vector<std::string>& roots);

} // namespace tabulo::dock
