// The reader's last window list, handed to the worker's window server under a lock.
#pragma once

#include <mutex>
#include <vector>

#include "native/platform/client_windows.h"
#include "native/platform/window_server.h"

namespace tabulo {

// The reader's windows as the card lists them: all of them, the shown ones front-most first; a
// compositor's list gives no geometry, so each has the same nominal frame.
WindowServer::WindowList serverWindows(const std::vector<ClientWindow>& windows);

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
