// The loop-safe folder walk: inodes remembered, depth bounded, items in name order.
#include "native/platform/folder_walk.h"

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>
#include <vector>

#include "native/model/path_names.h"

namespace tabulo {

namespace {

// Walks a tree depth first using stat, which follows links, so linked folders and files are
// visited like real ones. walk() checks the root and fixes the prefix for relative paths, then
// walkFolder() recurses. Visited folders stay remembered, so walking the same folder again with
// one object reports nothing.
constexpr int maxDepth = 64;

} // namespace

void FolderWalk::walk(const std::string& root, const Visitor& visitor)
{
    struct stat info { };
    if (::stat(root.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return;
    root_ = standardizedPath(root);
    walkFolder(root_, info.st_dev, info.st_ino, 0, visitor);
}

void FolderWalk::walkFolder(const std::string& dir, dev_t device, ino_t inode, int depth, const Visitor& visitor)
{
    // Depth is tested first, so a folder refused at depth 65 is not marked visited and a shorter
    // path can still enter it.
    if (depth > maxDepth || !visited_.insert({device, inode}).second)
        return;
    if (visitor.reading)
        visitor.reading(dir);
    DIR* handle = ::opendir(dir.c_str());
    if (!handle)
        return;
    std::vector<std::string> names;
    while (dirent* item = ::readdir(handle)) {
        if (item->d_name[0] == '.')
            continue;
        names.emplace_back(item->d_name);
        // A link's target can change without its folder hearing of it.
        if (item->d_type == DT_LNK && visitor.link)
            visitor.link(dir + "/" + item->d_name);
    }
    ::closedir(handle);
    std::sort(names.begin(), names.end());

    const std::string prefix = dir == "/" ? dir : dir + "/";
    for (const auto& name : names) {
        const std::string path = prefix + name;
        struct stat child { };
        if (::stat(path.c_str(), &child) != 0)
            continue; // dangling link or vanished meanwhile
        if (S_ISDIR(child.st_mode)) {
            if (!visitor.enter || visitor.enter(path, name))
                walkFolder(path, child.st_dev, child.st_ino, depth + 1, visitor);
        } else if (S_ISREG(child.st_mode) && visitor.file) {
            // With root_ "/opt", "/opt/a/b" is cut at 5, giving "a/b"; "/" already ends in the
            // slash, so 1 suffices.
            visitor.file(path, path.substr(root_ == "/" ? 1 : root_.size() + 1));
        }
    }
}

} // namespace tabulo
