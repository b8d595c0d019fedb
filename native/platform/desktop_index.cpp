// Desktop entry index over GIO's application list, with each entry's folder in XDG order.
#include "native/platform/desktop_index.h"

#include <algorithm>
#include <cstdlib>
#include <tuple>

#include "native/platform/gio_library.h"
#include "native/platform/process_table.h"

namespace tabulo {

std::string execProgram(const std::string& exec)
{
    gint argc = 0;
    gchar** argv = nullptr;
    if (!g_shell_parse_argv(exec.c_str(), &argc, &argv, nullptr))
        return {};
    std::string program;
    int i = 0;
    if (argc > 0 && baseName(argv[0]) == "env") {
        for (i = 1; i < argc && (std::string(argv[i]).find('=') != std::string::npos || argv[i][0] == '-'); ++i) {}
    }
    if (i < argc)
        program = baseName(argv[i]);
    // A script's program is the script, not the interpreter that runs it.
    if (isSharedLauncher(program) && program != "env") {
        for (int j = i + 1; j < argc; ++j)
            if (argv[j][0] != '-' && argv[j][0] != '%') {
                const std::string script = baseName(argv[j]);
                if (program.starts_with("python") || program.starts_with("perl") || program == "sh" || program == "bash"
                    || program == "ruby" || program == "node" || program == "gjs")
                    program = script;
                break;
            }
    }
    g_strfreev(argv);
    return program;
}

std::vector<std::string> applicationFolders()
{
    std::vector<std::string> folders;
    const char* dataHome = getenv("XDG_DATA_HOME");
    const char* home = getenv("HOME");
    if (dataHome && *dataHome)
        folders.push_back(std::string(dataHome) + "/applications/");
    else if (home && *home)
        folders.push_back(std::string(home) + "/.local/share/applications/");
    const char* dirs = getenv("XDG_DATA_DIRS");
    std::string list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        std::string dir = list.substr(start, end - start);
        while (dir.size() > 1 && dir.ends_with('/'))
            dir.pop_back();
        if (!dir.empty())
            folders.push_back(dir + "/applications/");
        start = end + 1;
    }
    return folders;
}

int folderOf(const std::string& path, const std::vector<std::string>& folders)
{
    for (size_t i = 0; i < folders.size(); ++i)
        if (path.starts_with(folders[i]))
            return static_cast<int>(i);
    return static_cast<int>(folders.size());
}

DesktopIndex DesktopIndex::load()
{
    std::vector<DesktopEntryFacts> entries;
    const gio::Library* gio = gio::library();
    if (!gio)
        return DesktopIndex(std::move(entries));
    const std::vector<std::string> folders = applicationFolders();
    GList* all = gio->app_info_get_all();
    for (GList* l = all; l; l = l->next) {
        auto* info = static_cast<GAppInfo*>(l->data);
        if (!gio->isA(info, gio->desktop_app_info_get_type()))
            continue;
        auto* desktop = reinterpret_cast<GDesktopAppInfo*>(info);
        const char* id = gio->app_info_get_id(info);
        const char* file = gio->desktop_app_info_get_filename(desktop);
        if (!id || !file)
            continue;
        DesktopEntryFacts e;
        e.id = id;
        e.path = file;
        if (const char* name = gio->app_info_get_name(info))
            e.name = name;
        if (const char* wm = gio->desktop_app_info_get_startup_wm_class(desktop))
            e.startupWMClass = wm;
        if (const char* exec = gio->app_info_get_commandline(info))
            e.program = execProgram(exec);
        e.folder = folderOf(e.path, folders);
        e.noDisplay = gio->desktop_app_info_get_nodisplay(desktop);
        entries.push_back(std::move(e));
    }
    g_list_free_full(all, gio->object_unref);
    // GIO lists in a hash order: sorting makes everything built on the list repeatable.
    std::sort(entries.begin(), entries.end(), [](const DesktopEntryFacts& a, const DesktopEntryFacts& b) {
        return std::tie(a.folder, a.id) < std::tie(b.folder, b.id);
    });
    return DesktopIndex(std::move(entries));
}

} // namespace tabulo
