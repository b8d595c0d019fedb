// The folder walk shared by the installed-application scan and lookups by identifier.
#include "native/dock/app_scan.h"
#include "base/utf8.h"

#include <algorithm>
#include <cstdlib>

#include "native/dock/app_files.h"
#include "native/platform/desktop_files.h"
#include "native/platform/folder_walk.h"

namespace tabulo::dock {

namespace {

// Folders the original desktop shows as single files; their insides are never applications.
bool isPackageExtension(const std::string& extension)
{
    return extension == "app" || extension == "bundle" || extension == "framework" || extension == "plugin";
}

// Bundles are single applications and desktop entries are read as the scan meets them.
class Scan {
public:
    Scan(const std::function<void(const FoundApp&)>& visit, const DependsOn& dependsOn, bool readEntries = true)
        : visit_(visit)
        , dependsOn_(dependsOn)
        , desktopEntries_(dependsOn)
        , readEntries_(readEntries)
    {
        visitor_.reading = [this](const std::string& folder) { depends(folder); };
        visitor_.link = [this](const std::string& path) { depends(path); };
        visitor_.enter = [this](const std::string& path, const std::string& name) {
            const std::string extension = lowercaseAscii(pathExtension(name));
            if (extension == "app")
                visitBundle(path);
            return !isPackageExtension(extension);
        };
        visitor_.file = [this](const std::string& path, const std::string& relative) {
            if (readEntries_ && lowercaseAscii(pathExtension(path)) == "desktop")
                visitDesktopEntry(path, relative);
        };
    }

    void walkRoot(const std::string& root) { walk_.walk(root, visitor_); }

private:
    void visitBundle(const std::string& path)
    {
        depends(path);
        depends(path + "/Contents");
        FoundApp app;
        // The path is opened again when launched; the name is only shown.
        app.identifier = bundleIdentifierAt(path).value_or(base::pathText(path));
        app.name = base::validUtf8(deletingPathExtension(lastPathComponent(path)));
        app.path = base::pathText(path);
        visit_(app);
    }

    // The desktop-file id is the path below the root with "/" turned into "-".
    void visitDesktopEntry(const std::string& path, std::string id)
    {
        auto entry = desktopEntries_.read(path);
        if (!entry)
            return;
        std::replace(id.begin(), id.end(), '/', '-');
        visit_(FoundApp {base::pathText(id), entry->name, base::pathText(path), entry->concealed});
    }

    void depends(const std::string& path)
    {
        if (dependsOn_)
            dependsOn_(path);
    }

    const std::function<void(const FoundApp&)>& visit_;
    const DependsOn& dependsOn_;
    DesktopEntryReader desktopEntries_;
    bool readEntries_;
    FolderWalk walk_;
    FolderWalk::Visitor visitor_;
};

} // namespace

void enumerateApplications(const std::vector<std::string>& roots, const std::function<void(const FoundApp&)>& visit,
                           const DependsOn& dependsOn)
{
    // One walk over all roots: a folder reached from two of them is read once.
    Scan scan(visit, dependsOn);
    for (const auto& root : roots)
        scan.walkRoot(root);
}

void enumerateBundles(const std::vector<std::string>& roots,
                      const std::function<void(const FoundApp&, size_t root)>& visit, const DependsOn& dependsOn)
{
    size_t current = 0;
    Scan scan([&](const FoundApp& app) { visit(app, current); }, dependsOn, false);
    for (; current < roots.size(); ++current)
        scan.walkRoot(roots[current]);
}

std::vector<std::string> applicationRoots() { return applicationFolders(); }

std::vector<std::string> bundleRoots(const std::string& root, const std::string& home)
{
    return {root + "/Applications", root + "/System/Applications", home + "/Applications",
            root + "/System/Library/CoreServices/Applications"};
}

} // namespace tabulo::dock
