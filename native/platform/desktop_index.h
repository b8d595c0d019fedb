// The installed desktop entries as the window matching rule sees them, read from the XDG application folders.
#pragma once

#include <string>
#include <vector>

#include "native/model/window_match.h"

namespace tabulo {

class DesktopIndex {
public:
    // Loaded from the XDG application folders, the user's first.
    static DesktopIndex load();
    explicit DesktopIndex(std::vector<DesktopEntryFacts> entries)
        : catalog_(std::move(entries))
    {
    }

    const DesktopCatalog& catalog() const { return catalog_; }
    const std::vector<DesktopEntryFacts>& entries() const { return catalog_.entries(); }

private:
    DesktopCatalog catalog_;
};

// Base name of the program an Exec line runs (past "env VAR=value", and the script an
// interpreter runs); empty when the line cannot be parsed.
std::string execProgram(const std::string& exec);

// A file's place among the application folders (their count when it lies in none).
int folderOf(const std::string& path, const std::vector<std::string>& folders);

} // namespace tabulo
