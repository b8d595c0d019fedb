// Path parts, bundle identifiers from Info.plist, and desktop entries through GIO.
#include "native/dock/app_files.h"

#include <sys/stat.h>

#include <vector>

#include <glib.h>

#include "base/file_io.h"
#include "native/dock/plist_json.h"

namespace tabulo::dock {

std::string lowercaseAscii(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return result;
}

bool fileExists(const std::string& path)
{
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

std::optional<std::string> bundleIdentifierAt(const std::string& path)
{
    if (lowercaseAscii(pathExtension(path)) != "app")
        return std::nullopt;
    auto bytes = base::readRegularFile(standardizedPath(path) + "/Contents/Info.plist");
    if (!bytes)
        return std::nullopt;
    auto file = parsePlist(*bytes);
    if (!file || plist_get_node_type(file->root.node) != PLIST_DICT)
        return std::nullopt;
    plist_t value = plist_dict_get_item(file->root.node, "CFBundleIdentifier");
    if (!value || plist_get_node_type(value) != PLIST_STRING)
        return std::nullopt;
    char* text = nullptr;
    plist_get_string_val(value, &text);
    std::string identifier = text ? text : "";
    std::free(text);
    if (identifier.empty())
        return std::nullopt;
    return identifier;
}

namespace {

// The folders g_find_program_in_path searches, in its own order.
std::vector<std::string> searchPath()
{
    const char* path = g_getenv("PATH");
    const std::string text = path ? path : "/bin:/usr/bin:.";
    std::vector<std::string> dirs;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(':', start);
        std::string dir = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        dirs.push_back(dir.empty() ? "." : dir);
        if (end == std::string::npos)
            return dirs;
        start = end + 1;
    }
}

} // namespace

bool DesktopEntryReader::programInstalled(const std::string& program)
{
    auto [known, inserted] = programs_.try_emplace(program, false);
    if (inserted && dependsOn_) {
        // Installing a program can make an entry usable without touching the entry's folder.
        if (program.find('/') != std::string::npos) {
            const auto slash = program.rfind('/');
            dependsOn_(slash == 0 ? "/" : program.substr(0, slash));
        } else if (!searchPathWatched_) {
            searchPathWatched_ = true;
            for (const std::string& dir : searchPath())
                dependsOn_(dir);
        }
    }
    if (inserted) {
        gchar* found = g_find_program_in_path(program.c_str());
        known->second = found != nullptr;
        g_free(found);
    }
    return known->second;
}

std::optional<DesktopEntry> DesktopEntryReader::read(const std::string& path)
{
    constexpr const char* group = G_KEY_FILE_DESKTOP_GROUP;
    GKeyFile* keys = g_key_file_new();
    auto text = [&](const char* key, bool localized) {
        gchar* value = localized ? g_key_file_get_locale_string(keys, group, key, nullptr, nullptr)
                                 : g_key_file_get_string(keys, group, key, nullptr);
        std::string result = value ? value : "";
        g_free(value);
        return result;
    };
    auto flag = [&](const char* key) { return g_key_file_get_boolean(keys, group, key, nullptr) != FALSE; };

    std::optional<DesktopEntry> entry;
    if (g_key_file_load_from_file(keys, path.c_str(), G_KEY_FILE_NONE, nullptr) &&
        text(G_KEY_FILE_DESKTOP_KEY_TYPE, false) == G_KEY_FILE_DESKTOP_TYPE_APPLICATION) {
        std::string name = text(G_KEY_FILE_DESKTOP_KEY_NAME, true);
        std::string tryExec = text(G_KEY_FILE_DESKTOP_KEY_TRY_EXEC, false);
        std::string exec = text(G_KEY_FILE_DESKTOP_KEY_EXEC, false);
        bool runnable = tryExec.empty() || programInstalled(tryExec);
        if (runnable && !exec.empty()) {
            gint argc = 0;
            gchar** argv = nullptr;
            runnable = g_shell_parse_argv(exec.c_str(), &argc, &argv, nullptr) && argc > 0 &&
                       programInstalled(argv[0]);
            g_strfreev(argv);
        }
        if (runnable && !name.empty()) {
            entry = DesktopEntry{std::move(name), flag(G_KEY_FILE_DESKTOP_KEY_NO_DISPLAY) ||
                                                      flag(G_KEY_FILE_DESKTOP_KEY_HIDDEN)};
        }
    }
    g_key_file_unref(keys);
    return entry;
}

} // namespace tabulo::dock
