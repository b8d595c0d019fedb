// A compositor's window list as plain values: what its events said, turned into client windows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "native/platform/client_windows.h"

namespace tabulo {

// Kept apart from the wire so that recorded event sequences can be replayed in tests. Ids are
// this list's own (1, 2, …, never reused); a window shows once its first state is complete.
class ToplevelList {
public:
    struct State {
        bool minimised = false;
        bool activated = false;
        bool attention = false;
        bool skipTaskbar = false;
        bool allDesktops = false;
        bool operator==(const State&) const = default;
    };

    uint32_t add();
    void setAppId(uint32_t id, std::string appId);
    void setTitle(uint32_t id, std::string title);
    void setState(uint32_t id, State state);
    void setPid(uint32_t id, int32_t pid);
    void setParent(uint32_t id, uint32_t parent); // 0: none
    void enterOutput(uint32_t id, uintptr_t output);
    void leaveOutput(uint32_t id, uintptr_t output);
    // Applies what was set since the last commit, and shows a new window.
    void commit(uint32_t id);
    void remove(uint32_t id);
    // Forgets an output that went away, for every window.
    void outputGone(uintptr_t output);

    // What changed since the last call.
    WindowChanges take();
    // Shown windows, bottom to top: the most recently activated last.
    const std::vector<ClientWindow>& windows() const { return shown_; }
    uint32_t active() const { return active_; }
    uint32_t parentOf(uint32_t id) const;
    std::vector<uintptr_t> outputsOf(uint32_t id) const;
    bool known(uint32_t id) const;

private:
    struct Entry {
        uint32_t id = 0;
        bool shown = false;
        std::string appId, title;
        State state;
        int32_t pid = 0;
        uint32_t parent = 0;
        std::vector<uintptr_t> outputs;
        uint64_t identityVersion = 0;
    };
    Entry* find(uint32_t id);
    const Entry* find(uint32_t id) const;
    void rebuild();

    std::vector<Entry> pending_; // as the events left them
    std::vector<Entry> current_; // as last committed, bottom to top
    std::vector<ClientWindow> shown_;
    WindowChanges changes_;
    uint32_t next_ = 0;
    uint32_t active_ = 0;
    uint64_t versions_ = 0;
};

} // namespace tabulo
