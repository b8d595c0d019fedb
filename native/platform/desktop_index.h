// Desktop entries by what identifies a running program: StartupWMClass, program name, desktop-file id.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace tabulo {

struct DesktopIdentity {
    std::string id;   // the desktop-file id, e.g. "org.gnome.Calculator.desktop"
    std::string path; // the .desktop file
    std::string name; // its localized Name
    bool operator==(const DesktopIdentity&) const = default;
};

struct ProgramTraits {
    std::string executable;        // /proc/<pid>/exe
    std::vector<std::string> argv; // the command line
    std::string wmInstance;        // WM_CLASS, first part
    std::string wmClass;           // WM_CLASS, second part
};

class DesktopIndex {
public:
    struct Entry {
        DesktopIdentity identity;
        std::string startupWMClass;
        std::string program; // base name of the program Exec runs (past any "env VAR=value")
    };

    // Loaded from the XDG application folders, the user's first.
    static DesktopIndex load();
    explicit DesktopIndex(std::vector<Entry> entries) : entries_(std::move(entries)) {}

    // Strongest evidence first: the window class the entry declares, then the program it runs,
    // then an id that spells the window class. Among equals, the earlier entry (the user's) wins.
    std::optional<DesktopIdentity> match(const ProgramTraits& program) const;
    const std::vector<Entry>& entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
};

// Base name of the program an Exec line runs; empty when the line cannot be parsed.
std::string execProgram(const std::string& exec);

} // namespace tabulo
