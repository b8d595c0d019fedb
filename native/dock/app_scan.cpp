// The folder walk shared by the installed-application scan and lookups by identifier.
#include "native/dock/app_scan.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <set>
#include <sys/stat.h>
#include <utility>

#include "native/dock/app_files.h"
#include "native/platform/desktop_files.h"

namespace tabulo::dock {

namespace {

// Folders the original desktop shows as single files; their insides are never applications.
bool isPackageExtension(const std::string& extension)
{
    return extension == "app" || extension == "bundle" || extension == "framework" ||
           extension == "plugin";
}

constexpr int maxDepth = 64;

class Walker {
public:
    Walker(const std::function<void(const FoundApp&)>& visit, const DependsOn& dependsOn)
        : visit_(visit), dependsOn_(dependsOn), desktopEntries_(dependsOn)
    {
    }

    void walkRoot(const std::string& root)
    {
        struct stat info {};
        if (::stat(root.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
            return;
        root_ = standardizedPath(root);
        walk(root_, info, 0);
    }

private:
    void walk(const std::string& dir, const struct stat& info, int depth)
    {
        if (depth > maxDepth || !visited_.insert({info.st_dev, info.st_ino}).second)
            return;
        depends(dir);
        DIR* handle = ::opendir(dir.c_str());
        if (!handle)
            return;
        std::vector<std::string> names;
        while (dirent* item = ::readdir(handle)) {
            if (item->d_name[0] == '.')
                continue;
            names.emplace_back(item->d_name);
            // A link's target can change without its folder hearing of it.
            if (item->d_type == DT_LNK)
                depends(dir + "/" + item->d_name);
        }
        ::closedir(handle);
        std::sort(names.begin(), names.end());

        const std::string prefix = dir == "/" ? dir : dir + "/";
        for (const auto& name : names) {
            std::string path = prefix + name;
            struct stat child {};
            if (::stat(path.c_str(), &child) != 0)
                continue; // dangling link or vanished meanwhile
            std::string extension = lowercaseAscii(pathExtension(name));
            if (S_ISDIR(child.st_mode)) {
                if (extension == "app")
                    visitBundle(path);
                else if (!isPackageExtension(extension))
                    walk(path, child, depth + 1);
            } else if (S_ISREG(child.st_mode) && extension == "desktop") {
                visitDesktopEntry(path);
            }
        }
    }

    void visitBundle(const std::string& path)
    {
        depends(path);
        depends(path + "/Contents");
        FoundApp app;
        app.identifier = bundleIdentifierAt(path).value_or(path);
        app.name = deletingPathExtension(lastPathComponent(path));
        app.path = path;
        visit_(app);
    }

    // The desktop-file id is the path below the root with "/" turned into "-".
    void visitDesktopEntry(const std::string& path)
    {
        auto entry = desktopEntries_.read(path);
        if (!entry)
            return;
        std::string id = path.substr(root_ == "/" ? 1 : root_.size() + 1);
        std::replace(id.begin(), id.end(), '/', '-');
        visit_(FoundApp{std::move(id), entry->name, path, entry->concealed});
    }

    void depends(const std::string& path)
    {
        if (dependsOn_)
            dependsOn_(path);
    }

    const std::function<void(const FoundApp&)>& visit_;
    const DependsOn& dependsOn_;
    std::set<std::pair<dev_t, ino_t>> visited_;
    DesktopEntryReader desktopEntries_;
    std::string root_;
};

} // namespace

void enumerateApplications(const std::vector<std::string>& roots,
                           const std::function<void(const FoundApp&)>& visit, const DependsOn& dependsOn)
{
    Walker walker(visit, dependsOn);
    for (const auto& root : roots)
        walker.walkRoot(root);
}

std::vector<std::string> applicationRoots() { return applicationFolders(); }

std::vector<std::string> bundleRoots(const std::string& root, const std::string& home)
{
    return {root + "/Applications", root + "/System/Applications", home + "/Applications",
            root + "/System/Library/CoreServices/Applications"};
}

} // namespace tabulo::dock
