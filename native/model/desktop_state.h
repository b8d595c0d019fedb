// The desktop as one immutable value: its windows, who owns them, and the applications grouped from them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "native/model/running_app.h"
#include "native/model/window_match.h"

namespace tabulo {

// Where a window is for the user: shown on this desktop, minimised, or on another desktop.
enum class WindowState { Normal, Minimised, OtherDesktop };

struct DesktopWindow {
    uint32_t id = 0;
    WindowIdentity identity; // with the title as last read
    int32_t process = 0; // the process of this machine it was attributed to; 0 when none is known
    std::string entryId; // the matched desktop entry; empty when none matched
    std::string entryPath;
    MatchedBy matchedBy = MatchedBy::None;
    WindowState state = WindowState::Normal;
    bool normal = false; // an application window, not a dock, menu or dialog
    bool dialog = false;
    bool attention = false;
    int32_t app = 0; // the RunningApp's processIdentifier; 0 while its process is being read
    bool operator==(const DesktopWindow&) const = default;
};

struct DesktopApp {
    RunningApp app;
    std::vector<uint32_t> windows; // front-most first
    std::vector<int32_t> processes; // ascending; empty when none is known
    bool hidden = false; // every window minimised
    bool attention = false; // a window asks for attention and was not activated since
    bool operator==(const DesktopApp&) const = default;
};

struct DesktopState {
    std::vector<DesktopWindow> windows; // front-most first
    std::vector<DesktopApp> apps; // in the order they were first seen
    uint32_t activeWindow = 0;
    int32_t activeApp = 0; // the processIdentifier of the active application; 0 for none
    uint32_t desktop = 0;
    // Changes when the installed applications were read again (names and icons may have changed).
    uint64_t catalogGeneration = 0;
    bool operator==(const DesktopState&) const = default;

    // Null when no application has this processIdentifier.
    const DesktopApp* app(int32_t processIdentifier) const;
    const DesktopWindow* window(uint32_t id) const;
    std::vector<RunningApp> runningApplications() const;
    bool wantsAttention(int32_t processIdentifier) const;
    // The processes whose windows the application counts; just that number when none is known.
    std::vector<int32_t> processesOf(int32_t processIdentifier) const;
};

using DesktopValue = std::shared_ptr<const DesktopState>;

} // namespace tabulo
