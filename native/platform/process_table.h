// The current user's processes from /proc: what X11 windows without _NET_WM_PID are matched against.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

// The items of a NUL-separated list: /proc's cmdline, X's WM_COMMAND.
std::vector<std::string> splitNul(const std::string& text);

} // namespace tabulo
