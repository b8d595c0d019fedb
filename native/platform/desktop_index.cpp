// Desktop entry index over the XDG application folders, with each entry's folder in XDG order.
#include "native/platform/desktop_index.h"
#include "base/utf8.h"

#include <algorithm>
#include <set>

#include "native/platform/desktop_files.h"
#include "native/platform/gio_library.h"
#include "native/platform/process_table.h"

namespace tabulo {

std::string execProgram(const std::string& exec)
{
    gint argc = 0;
    gchar** argv = nullptr;
    if (!g_shell_parse_argv(exec.c_str(), &argc, &argv, nullptr))
        return {};
    const std::vector<std::string> words(argv, argv + argc);
    g_strfreev(argv);
    return commandProgram(words);
}

int folderOf(const std::string& path, const std::vector<std::string>& folders)
{
    for (size_t i = 0; i < folders.size(); ++i) {
        const std::string& f = folders[i];
        if (path.starts_with(f) && (f.ends_with('/') || (path.size() > f.size() && path[f.size()] == '/')))
            return static_cast<int>(i);
    }
    return static_cast<int>(folders.size());
}

std::vector<DesktopEntryFacts> readDesktopEntries(const std::vector<std::string>& folders,
                                                  const std::function<bool(const std::string&)>& installed,
                                                  const std::function<void(const std::string&)>& reading)
{
    // GIO's own index would follow a folder link loop without end, so the folders are walked here.
    std::vector<DesktopEntryFacts> entries;
    std::set<std::string> claimed;
    for (size_t folder = 0; folder < folders.size(); ++folder)
        walkDesktopEntries(
            {folders[folder]},
            [&](const std::string& id, const std::string& path) {
                // The first file of an id hides the same id in later folders, usable or not.
                if (!claimed.insert(id).second)
                    return;
                auto file = readDesktopFile(path);
                if (!file || file->type != G_KEY_FILE_DESKTOP_TYPE_APPLICATION || file->hidden
                    || !desktopFileRunnable(*file, installed))
                    return;
                DesktopEntryFacts e;
                // Both are sent out as texts and come back to be opened.
                e.id = base::pathText(id);
                e.path = base::pathText(path);
                e.name = file->name;
                e.startupWMClass = file->startupWMClass;
                e.program = execProgram(file->exec);
                e.folder = static_cast<int>(folder);
                e.noDisplay = file->noDisplay;
                entries.push_back(std::move(e));
            },
            reading);
    return entries;
}

} // namespace tabulo
