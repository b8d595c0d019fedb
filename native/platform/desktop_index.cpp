// Desktop entry index over GIO's application list, and the matching of a running program to an entry.
#include "native/platform/desktop_index.h"

#include <algorithm>
#include <cctype>
#include <set>

#include <glib.h>

#include "native/platform/desktop_files.h"
#include "native/platform/process_table.h"

namespace tabulo {
namespace {

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

bool isInterpreter(const std::string& name)
{
    static const char* const names[] = {"python", "python2", "python3", "perl", "sh", "bash", "ruby", "node", "gjs"};
    for (const char* n : names)
        if (name == n || (name.starts_with(n) && name.size() > std::char_traits<char>::length(n)
                             && std::isdigit(static_cast<unsigned char>(name[std::char_traits<char>::length(n)]))))
            return true;
    return false;
}

} // namespace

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
    g_strfreev(argv);
    return program;
}

DesktopIndex DesktopIndex::load()
{
    // GIO's own index would follow a folder link loop without end, so the folders are walked here.
    std::vector<Entry> entries;
    std::set<std::string> claimed;
    walkDesktopEntries(applicationFolders(), [&](const std::string& id, const std::string& path) {
        // The first file of an id hides the same id in later folders, usable or not.
        if (!claimed.insert(id).second)
            return;
        auto file = readDesktopFile(path);
        if (!file || file->type != G_KEY_FILE_DESKTOP_TYPE_APPLICATION || file->hidden || !desktopFileRunnable(*file))
            return;
        Entry e;
        e.identity.id = id;
        e.identity.path = path;
        e.identity.name = file->name;
        e.startupWMClass = file->startupWMClass;
        e.program = execProgram(file->exec);
        entries.push_back(std::move(e));
    });
    return DesktopIndex(std::move(entries));
}

std::optional<DesktopIdentity> DesktopIndex::match(const ProgramTraits& p) const
{
    const std::string wmInstance = lower(p.wmInstance);
    const std::string wmClass = lower(p.wmClass);
    for (const auto& e : entries_) {
        const std::string declared = lower(e.startupWMClass);
        if (!declared.empty() && (declared == wmClass || declared == wmInstance))
            return e.identity;
    }

    std::vector<std::string> programs;
    if (!p.executable.empty())
        programs.push_back(baseName(p.executable));
    if (!p.argv.empty()) {
        programs.push_back(baseName(p.argv[0]));
        // A script's program is its first argument, not the interpreter.
        if (p.argv.size() > 1 && isInterpreter(baseName(p.argv[0])))
            programs.push_back(baseName(p.argv[1]));
    }
    for (const auto& e : entries_) {
        // Interpreters stand for too many programs to name one.
        if (e.program.empty() || isInterpreter(e.program))
            continue;
        if (std::find(programs.begin(), programs.end(), e.program) != programs.end())
            return e.identity;
    }

    for (const auto& e : entries_) {
        std::string id = lower(e.identity.id);
        if (id.ends_with(".desktop"))
            id.resize(id.size() - 8);
        if (!id.empty() && (id == wmClass || id == wmInstance))
            return e.identity;
    }
    return std::nullopt;
}

} // namespace tabulo
