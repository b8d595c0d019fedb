// A walk through folders that ends on symbolic-link loops, for the scans of application folders.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <utility>

#include <sys/types.h>

namespace tabulo {

// Each folder is entered once (by device and inode, also across the walks of one object) and at
// most 64 deep, so symbolic-link loops end. A folder's items are visited sorted by name; hidden
// ones are skipped; missing and unreadable folders contribute nothing.
class FolderWalk {
public:
    struct Visitor {
        // Optional: told each folder before it is read, and each item that is a symbolic link.
        std::function<void(const std::string& folder)> reading;
        std::function<void(const std::string& path)> link;
        // Optional: whether to walk into a folder (the default walks into every one).
        std::function<bool(const std::string& path, const std::string& name)> enter;
        // Each regular file, with its path below the root.
        std::function<void(const std::string& path, const std::string& relative)> file;
    };

    void walk(const std::string& root, const Visitor& visitor);

private:
    void walkFolder(const std::string& dir, dev_t device, ino_t inode, int depth, const Visitor& visitor);

    std::set<std::pair<dev_t, ino_t>> visited_;
    std::string root_;
};

} // namespace tabulo
