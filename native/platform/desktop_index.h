// The installed desktop entries as the window matching rule sees them, read through GIO.
#pragma once

#include <string>
#include <vector>

#include "native/model/window_match.h"

namespace tabulo {

class DesktopIndex {
public:
    // Loaded from the XDG application folders through GIO.
    static DesktopIndex load();
    explicit DesktopIndex(std::vector<DesktopEntryFacts> entries) : catalog_(std::move(entries)) {}

    const DesktopCatalog& catalog() const { return catalog_; }
    const std::vector<DesktopEntryFacts>& entries() const { return catalog_.entries(); }

private:
    DesktopCatalog catalog_;
};

// Base name of the program an Exec line runs (past "env VAR=value", and the script an
// interpreter runs); empty when the line cannot be parsed.
std::string execProgram(const std::string& exec);

// The application folders in XDG order, the user's first; `folderOf` gives a file's place among
// them (their count when it lies in none).
std::vector<std::string> applicationFolders();
int folderOf(const std::string& path, const std::vector<std::string>& folders);

} // namespace tabulo
