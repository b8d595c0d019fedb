// Which desktop entry a window stands for: a rule over plain values, with the reading of the display and /proc
// elsewhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tabulo {

// What a window says about itself. On X11 from WM_CLASS, _GTK_APPLICATION_ID and
// _KDE_NET_WM_DESKTOP_FILE; a Wayland toplevel has only an app_id (held as `windowClass`).
struct WindowIdentity {
    std::string instance {}; // WM_CLASS, first part
    std::string windowClass {}; // WM_CLASS, second part
    std::string applicationId {}; // e.g. "org.gnome.Calculator"
    std::string desktopFile {}; // an id ("org.kde.konsole") or a path
    std::string title {};
    bool operator==(const WindowIdentity&) const = default;
};

// What the window's process says, when it is a process of this machine that owns the window;
// default (not `local`) otherwise, and then none of it is used.
struct ProcessFacts {
    bool local = false;
    std::string executable; // /proc/<pid>/exe
    std::vector<std::string> argv; // the command line
    std::string desktopFileHint; // BAMF_DESKTOP_FILE_HINT from its environment
    std::string flatpakId; // e.g. "org.gimp.GIMP"
    std::string snapApp; // "<snap>_<app>", e.g. "firefox_firefox"
    bool operator==(const ProcessFacts&) const = default;
};

struct DesktopEntryFacts {
    std::string id; // the desktop-file id, e.g. "org.gnome.Calculator.desktop"
    std::string path; // the .desktop file
    std::string name;
    std::string startupWMClass;
    std::string program; // base name of what Exec runs (past env, and the script of an interpreter)
    int folder = 0; // its application folder in XDG order: the user's is 0
    bool noDisplay = false;
    bool operator==(const DesktopEntryFacts&) const = default;
};

enum class MatchedBy { None, ExplicitId, StartupWMClass, ClassAsId, Program };

struct WindowMatch {
    std::optional<size_t> entry; // index into the catalog's entries
    MatchedBy by = MatchedBy::None;
    bool operator==(const WindowMatch&) const = default;
};

// Programs that run many different applications: they never decide which one a window is.
bool isSharedLauncher(std::string_view program);
// Interpreters run the script named by their first argument that is not an option: python*, perl*,
// ruby*, lua*, php* (versioned or not), node, gjs, sh, bash, dash and zsh. One rule for what a
// window's process runs and what an entry's Exec runs.
bool isInterpreter(std::string_view program);
// Base name of the program a command line runs: past "env" with its assignments and options, and
// the script when an interpreter runs one. Empty when the line names none.
std::string commandProgram(const std::vector<std::string>& argv);

// The entries, indexed once for matching many windows.
class DesktopCatalog {
public:
    explicit DesktopCatalog(std::vector<DesktopEntryFacts> entries = {});

    // Strongest evidence first: a desktop id the window or its process names; StartupWMClass
    // against the instance, then the class (exact, then case-folded); the instance or class
    // spelt as a desktop id; the program, unless a shared launcher. Among equals: the entry
    // whose id is the key (or ends in it after a dot), then the earlier folder, then shown
    // before NoDisplay, then by id.
    WindowMatch match(const WindowIdentity& window, const ProcessFacts& process) const;

    const std::vector<DesktopEntryFacts>& entries() const { return entries_; }

private:
    using Index = std::unordered_map<std::string, std::vector<size_t>>;
    std::optional<size_t> best(const Index& index, const std::string& key) const;
    std::optional<size_t> byDesktopId(const std::string& named) const;
    std::optional<size_t> byClassAsId(const std::string& name) const;

    std::vector<DesktopEntryFacts> entries_;
    Index byId_; // id without ".desktop", as written
    Index byPath_;
    Index byWMClass_; // StartupWMClass as written
    Index byWMClassFolded_;
    Index byLastPart_; // folded last part of a reverse-DNS id: "dragonplayer" for org.kde.dragonplayer
    Index byProgram_;
};

// Which running application a window belongs to: its matched entry's id; without one, its own
// identity (class, else instance, else its process when that is `local` here). A number that
// names no process of this machine (a sandbox's, another host's) never joins windows; a window
// with nothing to go by stands alone.
std::string applicationKey(const WindowMatch& match, const DesktopCatalog& catalog, const WindowIdentity& window,
                           const ProcessFacts& process, int32_t pid, uint32_t windowId);

// An application with no entry, as the strip knows it: by its own identity (class, else instance,
// else an interpreter's script, else its program), found at its program, or its script when an
// interpreter runs one. A shared launcher (/usr/bin/python3.11, java) is no location: every
// application it runs would share it.
struct OwnIdentity {
    std::string identifier;
    std::string location; // empty when nothing names this application alone
    std::string name;
    bool operator==(const OwnIdentity&) const = default;
};
OwnIdentity ownIdentity(const WindowIdentity& window, const ProcessFacts& process);

} // namespace tabulo
