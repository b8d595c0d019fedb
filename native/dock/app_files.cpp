// Path parts, bundle identifiers from Info.plist, and desktop entries through GIO.
#include "native/dock/app_files.h"

#include <sys/stat.h>

#include <gio/gdesktopappinfo.h>

#include "native/dock/plist_json.h"

namespace tabulo::dock {

std::string standardizedPath(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    return std::string(path);
}

std::string lastPathComponent(std::string_view path)
{
    std::string clean = standardizedPath(path);
    if (clean == "/")
        return clean;
    auto slash = clean.find_last_of('/');
    return slash == std::string::npos ? clean : clean.substr(slash + 1);
}

std::string pathExtension(std::string_view path)
{
    std::string name = lastPathComponent(path);
    auto dot = name.find_last_of('.');
    // A leading dot names a hidden file, not an extension.
    if (dot == std::string::npos || dot == 0)
        return {};
    return name.substr(dot + 1);
}

std::string deletingPathExtension(std::string_view name)
{
    std::string clean = standardizedPath(name);
    auto slash = clean.find_last_of('/');
    auto dot = clean.find_last_of('.');
    size_t start = slash == std::string::npos ? 0 : slash + 1;
    if (dot == std::string::npos || dot <= start)
        return clean;
    return clean.substr(0, dot);
}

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
    auto bytes = readWholeFile(standardizedPath(path) + "/Contents/Info.plist");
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

std::optional<DesktopEntry> readDesktopEntry(const std::string& path)
{
    GKeyFile* keys = g_key_file_new();
    std::optional<DesktopEntry> entry;
    if (g_key_file_load_from_file(keys, path.c_str(), G_KEY_FILE_NONE, nullptr) &&
        g_key_file_has_key(keys, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_NAME, nullptr)) {
        // GIO refuses entries that are not applications or whose program is not installed.
        if (GDesktopAppInfo* info = g_desktop_app_info_new_from_keyfile(keys)) {
            const char* name = g_app_info_get_name(G_APP_INFO(info));
            if (name && *name) {
                entry = DesktopEntry{
                    name, g_desktop_app_info_get_nodisplay(info) || g_desktop_app_info_get_is_hidden(info)};
            }
            g_object_unref(info);
        }
    }
    g_key_file_unref(keys);
    return entry;
}

} // namespace tabulo::dock
