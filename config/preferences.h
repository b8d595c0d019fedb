// The app reference and preferences records, their file form and the pinned-list operations.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace config {

struct App {
    std::string ID;
    std::string Name;
    std::string Path;
    std::string Policy;
    bool operator==(const App&) const = default;
};

struct Preferences {
    int64_t Version = 0;
    std::vector<App> Pinned;
    std::vector<App> Undo;
    bool HasUndo = false;
    int64_t MaxIcons = 0;
    bool Centered = false;
    bool ShowRunning = false;
    bool AutoDedup = false;
    // Absent and empty both mean "no backup"; values pass through unchanged (opaque to the host).
    std::optional<nlohmann::json> DockBackup;
    bool DockPersistent = false;
    // The global shortcut that gives the strip the keyboard focus, as an accelerator text.
    std::string StripShortcut;
};

// The strip shortcut of a new or older file.
inline constexpr const char* defaultStripShortcut = "CommandOrControl+Alt+,";

Preferences Default();
// The errors name the file and, for a value that cannot be read, its key and what was expected.
base::Result<Preferences> Load(const std::string& path);
base::Result<> Save(const std::string& path, const Preferences& p);
std::string Key(const App& a);
std::pair<std::vector<App>, int> Merge(const std::vector<App>& existing, const std::vector<App>& imported);
int Import(Preferences& p, const std::vector<App>& apps);
bool UndoImport(Preferences& p);

// The file form and the wire form share one encoder; indent < 0 gives the compact form.
std::string encode(const Preferences& p, int indent);
nlohmann::json toJson(const Preferences& p);
// The same record with its members in declaration order, as it goes on the wire.
nlohmann::ordered_json toOrderedJson(const Preferences& p);
nlohmann::json toJson(const App& a);

} // namespace config
