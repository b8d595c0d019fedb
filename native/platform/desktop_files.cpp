// Desktop entries through GLib's key-file reader and a folder walk that ends on link loops.
#include "native/platform/desktop_files.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string_view>
#include <utility>

#include "native/model/path_names.h"
#include "native/platform/folder_walk.h"
#include "native/platform/gio_library.h"

namespace tabulo {

namespace {

// Finds desktop entries, reads them and turns their Exec lines into argument lists ready to start.
// applicationFolders() gives the roots in order of precedence, walkDesktopEntries() derives an id
// for each entry file below them, and desktopEntriesById() keeps the first file of each id if it
// is usable. For launching, execWords() splits the command and expandCommand() then replaces the
// field codes. Nothing is remembered between calls: the environment and the files are read anew.
// Failure shows as an empty result or nullopt.
std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// A field code inside a longer argument expands in place; %f and its kind name no file here.
std::string expandInline(const std::string& arg, const DesktopFile& file, const std::string& path)
{
    std::string out;
    for (size_t i = 0; i < arg.size(); ++i) {
        // A percent sign at the very end has no code after it and is kept: "50%" stays "50%".
        if (arg[i] != '%' || i + 1 == arg.size()) {
            out += arg[i];
            continue;
        }
        // The increment consumes the code letter too, so "%%c" gives "%c" and not the name.
        switch (arg[++i]) {
        case '%':
            out += '%';
            break;
        case 'c':
            out += file.name;
            break;
        case 'k':
            out += path;
            break;
        case 'i':
            out += file.icon;
            break;
        // Other codes vanish and leave the text around them: "--open=%f" becomes "--open=".
        default:
            break;
        }
    }
    return out;
}

} // namespace

// Gives nullopt when the file cannot be loaded or lacks the desktop entry group. Missing keys come
// back as empty text or false. Type and Hidden are only reported; judging them is left to callers
// such as desktopEntriesById().
std::optional<DesktopFile> readDesktopFile(const std::string& path)
{
    constexpr const char* group = G_KEY_FILE_DESKTOP_GROUP;
    GKeyFile* keys = g_key_file_new();
    if (!g_key_file_load_from_file(keys, path.c_str(), G_KEY_FILE_NONE, nullptr)
        || !g_key_file_has_group(keys, group)) {
        g_key_file_unref(keys);
        return std::nullopt;
    }
    auto text = [&](const char* key, bool localized) {
        // With a null locale GLib picks the translation for the current language, such as
        // Name[de], and falls back to the plain key. A missing key gives null, which must not
        // reach std::string.
        gchar* value = localized ? g_key_file_get_locale_string(keys, group, key, nullptr, nullptr)
                                 : g_key_file_get_string(keys, group, key, nullptr);
        std::string result = value ? value : "";
        g_free(value);
        return result;
    };
    // GLib answers FALSE for a missing or malformed value as well, so a flag is set only when the
    // file clearly says so.
    auto flag = [&](const char* key) { return g_key_file_get_boolean(keys, group, key, nullptr) != FALSE; };
    DesktopFile file;
    file.type = text(G_KEY_FILE_DESKTOP_KEY_TYPE, false);
    file.name = text(G_KEY_FILE_DESKTOP_KEY_NAME, true);
    file.exec = text(G_KEY_FILE_DESKTOP_KEY_EXEC, false);
    file.tryExec = text(G_KEY_FILE_DESKTOP_KEY_TRY_EXEC, false);
    file.icon = text(G_KEY_FILE_DESKTOP_KEY_ICON, true);
    file.startupWMClass = text(G_KEY_FILE_DESKTOP_KEY_STARTUP_WM_CLASS, false);
    file.workingDirectory = text(G_KEY_FILE_DESKTOP_KEY_PATH, false);
    file.terminal = flag(G_KEY_FILE_DESKTOP_KEY_TERMINAL);
    file.noDisplay = flag(G_KEY_FILE_DESKTOP_KEY_NO_DISPLAY);
    file.hidden = flag(G_KEY_FILE_DESKTOP_KEY_HIDDEN);
    g_key_file_unref(keys);
    return file;
}

// Tells an absent key from an empty one: "Key=" gives an empty string, while a missing key, group
// or file gives nullopt. Translations are not considered.
std::optional<std::string> keyFileText(const std::string& path, const char* group, const char* key)
{
    GKeyFile* keys = g_key_file_new();
    std::optional<std::string> text;
    if (g_key_file_load_from_file(keys, path.c_str(), G_KEY_FILE_NONE, nullptr))
        if (gchar* value = g_key_file_get_string(keys, group, key, nullptr)) {
            text = value;
            g_free(value);
        }
    g_key_file_free(keys);
    return text;
}

// GLib looks along $PATH for a bare name, but checks a name containing a slash as it stands. Only
// an executable file counts, not a folder.
bool programInstalled(const std::string& program)
{
    gchar* found = g_find_program_in_path(program.c_str());
    const bool installed = found != nullptr;
    g_free(found);
    return installed;
}

// g_find_program_in_path's own order, and its default when $PATH is unset.
std::vector<std::string> programSearchPath()
{
    const char* path = std::getenv("PATH");
    const std::string text = path ? path : "/bin:/usr/bin:.";
    std::vector<std::string> dirs;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(':', start);
        std::string dir = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // An empty part means the current folder: "/bin::/usr/bin" gives "/bin", "." and
        // "/usr/bin", and an empty $PATH gives just ".".
        dirs.push_back(dir.empty() ? "." : dir);
        if (end == std::string::npos)
            return dirs;
        start = end + 1;
    }
}

// The lookup is passed in so that a caller can remember answers and note the folders searched, as
// readDesktopEntryFolders() does.
bool desktopFileRunnable(const DesktopFile& file, const std::function<bool(const std::string& program)>& installed)
{
    if (!file.tryExec.empty() && !installed(file.tryExec))
        return false;
    // An entry without Exec passes here, though launchArguments() has no command to give for it.
    if (file.exec.empty())
        return true;
    gint argc = 0;
    gchar** argv = nullptr;
    // Only the first word is looked up: for "env A=1 tool" that is "env". When parsing fails argv
    // stays null, which g_strfreev accepts.
    const bool ok = g_shell_parse_argv(file.exec.c_str(), &argc, &argv, nullptr) && argc > 0 && installed(argv[0]);
    g_strfreev(argv);
    return ok;
}

// The user's own folder comes first, then the system's in their listed order. The order matters:
// desktopEntriesById() lets the earliest file of an id win.
std::vector<std::string> applicationFolders()
{
    std::vector<std::string> dataDirs;
    // Relative entries are invalid in the XDG variables and are ignored.
    std::string dataHome = environment("XDG_DATA_HOME");
    if (dataHome.empty() || dataHome.front() != '/') {
        std::string home = environment("HOME");
        dataHome = (home.empty() ? std::string("/") : home) + "/.local/share";
    }
    dataDirs.push_back(dataHome);
    std::string systemDirs = environment("XDG_DATA_DIRS");
    if (systemDirs.empty())
        systemDirs = "/usr/local/share/:/usr/share/";
    size_t start = 0;
    // The last piece ends at the text's size, which moves start one past it and ends the loop. For
    // "/a:/b", five characters long, start goes 0, 3, 6. Empty pieces, as after a trailing colon,
    // are dropped below.
    while (start <= systemDirs.size()) {
        size_t end = systemDirs.find(':', start);
        if (end == std::string::npos)
            end = systemDirs.size();
        std::string dir = systemDirs.substr(start, end - start);
        if (!dir.empty() && dir.front() == '/')
            dataDirs.push_back(dir);
        start = end + 1;
    }
    std::vector<std::string> roots;
    for (const auto& dir : dataDirs) {
        std::string root = standardizedPath(dir) + "/applications";
        // Compared in standardized form, so a folder listed twice is walked once, at its earliest
        // place.
        if (std::find(roots.begin(), roots.end(), root) == roots.end())
            roots.push_back(root);
    }
    return roots;
}

void walkDesktopEntries(const std::vector<std::string>& folders,
                        const std::function<void(const std::string& id, const std::string& path)>& visit,
                        const std::function<void(const std::string& folder)>& reading)
{
    FolderWalk::Visitor visitor;
    visitor.reading = reading;
    visitor.file = [&](const std::string& path, const std::string& relative) {
        const std::string name = path.substr(path.rfind('/') + 1);
        // 8 is the length of ".desktop": a file with nothing before the extension is no entry.
        if (name.size() <= 8 || !name.ends_with(".desktop"))
            return;
        // Subfolders become part of the id: "kde/app.desktop" has the id "kde-app.desktop". The
        // same id can therefore be visited more than once, and choosing among them is up to the
        // visitor.
        std::string id = relative;
        std::replace(id.begin(), id.end(), '/', '-');
        visit(id, path);
    };
    // Each folder walks on its own: a folder reached from two of them has an id below each.
    for (const auto& folder : folders)
        FolderWalk().walk(folder, visitor);
}

std::unordered_map<std::string, std::string> desktopEntriesById(const std::vector<std::string>& folders)
{
    std::unordered_map<std::string, std::string> entries;
    // Kept apart from `entries` so that a hidden or unusable file still masks later ones: an entry
    // marked Hidden in the user's folder removes the system's entry of the same id.
    std::set<std::string> claimed;
    walkDesktopEntries(folders, [&](const std::string& id, const std::string& path) {
        // The first file of an id claims it, even when it cannot be used.
        if (!claimed.insert(id).second)
            return;
        auto file = readDesktopFile(path);
        // noDisplay is not asked about, so entries meant to stay out of menus are still found by
        // id.
        if (file && file->type == G_KEY_FILE_DESKTOP_TYPE_APPLICATION && !file->hidden && desktopFileRunnable(*file))
            entries.emplace(id, path);
    });
    return entries;
}

std::string findDesktopEntry(const std::string& id, const std::vector<std::string>& folders)
{
    // Ids have their slashes turned into dashes, so one with a slash cannot match; refusing it
    // here saves walking and reading every folder.
    if (id.empty() || id.find('/') != std::string::npos)
        return {};
    const auto entries = desktopEntriesById(folders);
    const auto found = entries.find(id);
    return found == entries.end() ? std::string() : found->second;
}

namespace {

// The command for one process: `files` stand where a lone %f/%u (the first) or %F/%U (all) stands.
std::vector<std::string> expandCommand(const std::vector<std::string>& words, const DesktopFile& file,
                                       const std::string& path, const std::vector<std::string>& files)
{
    std::vector<std::string> args;
    for (const std::string& arg : words) {
        // Becomes two arguments, or none when the entry has no icon, so "--icon" never stands
        // without a value.
        if (arg == "%i") {
            if (!file.icon.empty()) {
                args.emplace_back("--icon");
                args.push_back(file.icon);
            }
            continue;
        }
        if (arg == "%f" || arg == "%u") {
            // Without files the word disappears altogether; an empty argument would reach the
            // program as a file name.
            if (!files.empty())
                args.push_back(files.front());
            continue;
        }
        if (arg == "%F" || arg == "%U") {
            args.insert(args.end(), files.begin(), files.end());
            continue;
        }
        // A code that stands alone for a deprecated field leaves no argument.
        if (arg.size() == 2 && arg[0] == '%' && std::string_view("dDnNvm").find(arg[1]) != std::string_view::npos)
            continue;
        args.push_back(expandInline(arg, file, path));
    }
    // Checked before the terminal is added, which would otherwise make an empty command look
    // startable. launchCommands() relies on empty meaning failure.
    if (args.empty())
        return {};
    if (file.terminal) {
        // The command follows as separate words, without being quoted again: "top" becomes
        // "xterm", "-e", "top" where x-terminal-emulator is not installed.
        std::vector<std::string> wrapped = {programInstalled("x-terminal-emulator") ? "x-terminal-emulator" : "xterm",
                                            "-e"};
        wrapped.insert(wrapped.end(), args.begin(), args.end());
        return wrapped;
    }
    return args;
}

// Splits by shell quoting rules but expands no variables or wildcards. Because this happens before
// field codes are replaced, a file or application name with spaces stays within one argument.
std::optional<std::vector<std::string>> execWords(const DesktopFile& file)
{
    gint argc = 0;
    gchar** argv = nullptr;
    if (file.exec.empty() || !g_shell_parse_argv(file.exec.c_str(), &argc, &argv, nullptr))
        return std::nullopt;
    std::vector<std::string> words(argv, argv + argc);
    g_strfreev(argv);
    return words;
}

} // namespace

// For starting without files: words that are only a file code drop out, so "edit %F" gives just
// "edit".
std::vector<std::string> launchArguments(const DesktopFile& file, const std::string& path)
{
    const auto words = execWords(file);
    return words ? expandCommand(*words, file, path, {}) : std::vector<std::string> {};
}

// Only a code standing as its own word counts, matching expandCommand(), which puts files in
// nowhere else.
bool takesFiles(const DesktopFile& file)
{
    const auto words = execWords(file);
    return words && std::any_of(words->begin(), words->end(), [](const std::string& word) {
               return word == "%f" || word == "%F" || word == "%u" || word == "%U";
           });
}

// Returns one argument list for each process to start, or nothing at all when the Exec line is
// empty or cannot be parsed.
std::vector<std::vector<std::string>> launchCommands(const DesktopFile& file, const std::string& path,
                                                     const std::vector<std::string>& files)
{
    const auto words = execWords(file);
    if (!words)
        return {};
    const bool single =
        std::any_of(words->begin(), words->end(), [](const std::string& word) { return word == "%f" || word == "%u"; });
    std::vector<std::vector<std::string>> commands;
    // One file per process where the entry takes one; every process must start.
    if (single && files.size() > 1) {
        // For files a and b, "view %f" gives the two commands "view a" and "view b", while "view
        // %F" takes the other branch and gives the single "view a b".
        for (const std::string& one : files)
            commands.push_back(expandCommand(*words, file, path, {one}));
    } else {
        // Also the way for one file or none, and for an entry without file codes, whose command
        // then does not mention the files.
        commands.push_back(expandCommand(*words, file, path, files));
    }
    // All or nothing: one empty command voids the whole list, so a caller does not start only some
    // of the processes.
    if (std::any_of(commands.begin(), commands.end(), [](const auto& command) { return command.empty(); }))
        return {};
    return commands;
}

} // namespace tabulo
