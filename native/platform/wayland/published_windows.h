// The reader's window ids, handed to the worker's window server under a lock.
#pragma once

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "native/platform/client_windows.h"

namespace tabulo {

class PublishedWindows {
public:
    // `handles`: the compositor's own names of the windows, where it gives them (Plasma's uuids).
    void publish(const std::vector<ClientWindow>& windows, const std::map<uint32_t, std::string>& handles = {})
    {
        std::vector<uint32_t> ids;
        ids.reserve(windows.size());
        for (const ClientWindow& w : windows)
            ids.push_back(w.window);
        std::sort(ids.begin(), ids.end());
        std::map<uint32_t, std::string> shown;
        for (uint32_t id : ids) {
            auto it = handles.find(id);
            if (it != handles.end())
                shown.emplace(id, it->second);
        }
        std::lock_guard lock(mutex_);
        ids_ = std::move(ids);
        handles_ = std::move(shown);
    }
    bool has(uint32_t window) const
    {
        std::lock_guard lock(mutex_);
        return std::binary_search(ids_.begin(), ids_.end(), window);
    }
    // Empty when the window is gone or the compositor gave it no name.
    std::string handle(uint32_t window) const
    {
        std::lock_guard lock(mutex_);
        auto it = handles_.find(window);
        return it == handles_.end() ? std::string() : it->second;
    }

private:
    mutable std::mutex mutex_;
    std::vector<uint32_t> ids_;
    std::map<uint32_t, std::string> handles_;
};

} // namespace tabulo
