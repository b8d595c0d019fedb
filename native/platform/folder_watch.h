// Notice that something changed inside watched folders: entries added, removed, renamed or rewritten.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tabulo {

class FolderWatch {
public:
    virtual ~FolderWatch() = default;
    // Watches `path`: a folder with its entries, or a single file. Any thread. False when the
    // system cannot watch it (missing, or the watch limit reached).
    virtual bool watch(const std::string& path) = 0;
    // Changes seen so far, counting those the system has already reported but the main loop has
    // not yet delivered, so a change made before this call is never missed. Main thread.
    virtual uint64_t changes() = 0;
    // Called on the main thread after changes arrive; a burst may come as one call.
    virtual void setObserver(std::function<void()> changed) = 0;
};

// inotify; without it (no instance left) every watch fails.
std::unique_ptr<FolderWatch> makeFolderWatch();

} // namespace tabulo
