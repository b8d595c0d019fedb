// The reader's window ids, handed to the worker's window server under a lock.
#pragma once

#include <algorithm>
#include <mutex>
#include <vector>

#include "native/platform/client_windows.h"

namespace tabulo {

class PublishedWindows {
public:
    void publish(const std::vector<ClientWindow>& windows)
    {
        std::vector<uint32_t> ids;
        ids.reserve(windows.size());
        for (const ClientWindow& w : windows)
            ids.push_back(w.window);
        std::sort(ids.begin(), ids.end());
        std::lock_guard lock(mutex_);
        ids_ = std::move(ids);
    }
    bool has(uint32_t window) const
    {
        std::lock_guard lock(mutex_);
        return std::binary_search(ids_.begin(), ids_.end(), window);
    }

private:
    mutable std::mutex mutex_;
    std::vector<uint32_t> ids_;
};

} // namespace tabulo
