// Desktop entries read, found and started without GIO's application index, whose folder scan
// follows symbolic-link loops without end (two links "d1 -> ." and "d2 -> ." froze it for good).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tabulo {

struct DesktopFile {
    std::string type;
    std::string name; // localized
    std::string exec;
    std::string tryExec;
    std::string icon;
    std::string startupWMClass;
    std::string workingDirectory; // Path=
    bool terminal = false;
    bool noDisplay = false;
    bool hidden = false;
};

// The [Desktop Entry] group of the file; nothing when it cannot be read as one.
std::optional<DesktopFile> readDesktopFile(const std::string& path);

// One key of one group of a key file (the desktop-entry format); nothing when it is not there.
std::optional<std::string> keyFileText(const std::string& path, const char* group, const char* key);

// Whether the program is found as the shell would find it: a path as it is, a name in $PATH.
bool programInstalled(const std::string& program);
// The folders a program name is looked for in, in order.
std::vector<std::string> programSearchPath();

// Whether the entry's TryExec and Exec programs are installed, as GIO requires of an application;
// `installed` answers for one program.
bool desktopFileRunnable(const DesktopFile& file,
                         const std::function<bool(const std::string& program)>& installed = programInstalled);

// $XDG_DATA_HOME/applications first, then each of $XDG_DATA_DIRS/applications.
std::vector<std::string> applicationFolders();

// Visits each ".desktop" file beneath the folders with its desktop-file id (the path below its
// folder with "/" turned into "-"), folders in order and each folder's items sorted by name.
// Hidden files are skipped; each folder is entered once (by device and inode) and at most 64
// deep, so symbolic-link loops end.
// `reading`, when given, is told each folder before it is read.
void walkDesktopEntries(const std::vector<std::string>& folders,
                        const std::function<void(const std::string& id, const std::string& path)>& visit,
                        const std::function<void(const std::string& folder)>& reading = {});

// Each usable application entry by its desktop-file id: the first file of an id in the folders
// claims it, and counts only when it is an application, not marked Hidden, and runnable.
std::unordered_map<std::string, std::string> desktopEntriesById(const std::vector<std::string>& folders);
// The entry registered under `id`, by the rule above; empty when there is none.
std::string findDesktopEntry(const std::string& id, const std::vector<std::string>& folders);

// The command that starts the entry with no files: Exec split as a shell would, its field codes
// expanded (%i, %c, %k) or dropped. Empty when Exec cannot be parsed.
std::vector<std::string> launchArguments(const DesktopFile& file, const std::string& path);
// Whether Exec takes files or URLs (%f, %F, %u, %U standing alone).
bool takesFiles(const DesktopFile& file);
// The commands that open `files` (local paths): one for each file where Exec takes a single one
// (%f, %u), else one with all of them. Empty when Exec cannot be parsed.
std::vector<std::vector<std::string>> launchCommands(const DesktopFile& file, const std::string& path,
                                                     const std::vector<std::string>& files);

} // namespace tabulo
