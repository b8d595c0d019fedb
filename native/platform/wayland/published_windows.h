// The reader's last window list, handed to the worker's window server under a lock.
#pragma once

#include <mutex>
#include <vector>

#include "native/platform/window_server.h"

namespace tabulo {

class PublishedWindows {
public:
    void publish(WindowServer::WindowList list)
    {
        std::lock_guard lock(mutex_);
        list_ = std::move(list);
    }
    WindowServer::WindowList read() const
    {
        std::lock_guard lock(mutex_);
        return list_;
    }

private:
    mutable std::mutex mutex_;
    WindowServer::WindowList list_;
};

} // namespace tabulo
