// The current user's processes from /proc: what X11 windows without _NET_WM_PID are matched against.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "native/model/window_match.h"

namespace tabulo {

struct ProcessInfo {
    int32_t pid = 0;
    std::vector<std::string> argv;
    bool operator==(const ProcessInfo&) const = default;
};

// Every process of the current user whose command line can be read; `procRoot` is for tests.
std::vector<ProcessInfo> currentUserProcesses(const std::string& procRoot = "/proc");
std::vector<std::string> commandLine(int32_t pid, const std::string& procRoot = "/proc");
// The target of /proc/<pid>/exe; empty when it cannot be read.
std::string executablePath(int32_t pid, const std::string& procRoot = "/proc");

// The one process whose command line equals `command` (or, failing that, differs only in the
// directory of the program); 0 when none or more than one does, rather than guess.
int32_t processForCommand(const std::vector<ProcessInfo>& processes, const std::vector<std::string>& command);

std::string baseName(const std::string& path);

// What the process says about the application it runs; not `local` (and empty) when `pid` is
// no process of the current user here, as with a sandbox's own numbering (Flatpak's 2).
ProcessFacts processFacts(int32_t pid, const std::string& procRoot = "/proc");

// The application a sandbox runs, from a process's cgroup and AppArmor label texts: Flatpak's
// "app-flatpak-<id>-<n>.scope", Snap's "snap.<snap>.<app>" (as "<snap>_<app>").
std::string flatpakFromCgroup(const std::string& cgroup);
std::string snapFromLabel(const std::string& label);

// The items of a NUL-separated list: /proc's cmdline, X's WM_COMMAND.
std::vector<std::string> splitNul(const std::string& text);

} // namespace tabulo
