// Walking application folders: bundles and desktop entries, in the order the scan rules rely on.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "native/dock/app_files.h"

namespace tabulo::dock {

struct FoundApp {
    std::string identifier;
    std::string name;
    std::string path;
    // A desktop entry marked NoDisplay or Hidden: it still claims its identifier.
    bool concealed = false;
};

// Visits every application beneath the roots, roots in order and each folder's items sorted by
// name. Hidden files are skipped, packages are not entered, and each folder is visited once, so
// symlink loops end. Missing and unreadable roots contribute nothing.
void enumerateApplications(const std::vector<std::string>& roots, const std::function<void(const FoundApp&)>& visit,
                           const DependsOn& dependsOn = {});

// Visits every application folder (".app") beneath the roots as above, with the index of its root;
// desktop entries are left to the catalog's own reader.
void enumerateBundles(const std::vector<std::string>& roots,
                      const std::function<void(const FoundApp&, size_t root)>& visit, const DependsOn& dependsOn = {});

// The folders this machine keeps applications in: $XDG_DATA_HOME/applications first, then
// each of $XDG_DATA_DIRS/applications.
std::vector<std::string> applicationRoots();
// The original desktop's folders, beneath `root` ("" for the real ones) and `home`.
std::vector<std::string> bundleRoots(const std::string& root, const std::string& home);

} // namespace tabulo::dock
