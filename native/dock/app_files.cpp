// Path parts, bundle identifiers from Info.plist, and desktop entries read by the platform.
#include "native/dock/app_files.h"

#include <sys/stat.h>

#include <vector>

#include "base/file_io.h"
#include "base/utf8.h"
#include "native/dock/plist_json.h"
#include "native/platform/desktop_files.h"

namespace tabulo::dock {

// Answers questions about application files from what is on disk; a DesktopEntryReader also
// remembers its program lookups. Its read() parses an entry, then hands the platform's runnable
// check a callback into programInstalled(), which reports the folders an answer depends on before
// searching them. Files that cannot be used give nullopt, not an error.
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
    struct stat info { };
    return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

std::optional<std::string> bundleIdentifierAt(const std::string& path)
{
    // Compared in lower case, so "Editor.APP" counts as a bundle too.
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
    // libplist hands over an allocated copy that the caller owns: it is copied into a std::string
    // before being freed.
    char* text = nullptr;
    plist_get_string_val(value, &text);
    std::string identifier = base::validUtf8(text ? text : "");
    std::free(text);
    if (identifier.empty())
        return std::nullopt;
    return identifier;
}

bool DesktopEntryReader::programInstalled(const std::string& program)
{
    // The false is a placeholder: a first lookup replaces it below, a repeated one skips both the
    // reports and the search.
    auto [known, inserted] = programs_.try_emplace(program, false);
    if (inserted && dependsOn_) {
        // Installing a program can make an entry usable without touching the entry's folder.
        if (program.find('/') != std::string::npos) {
            const auto slash = program.rfind('/');
            // For "/opt/x/run" this is "/opt/x"; for "/run" the cut would leave an empty string,
            // hence "/".
            dependsOn_(slash == 0 ? "/" : program.substr(0, slash));
        } else if (!searchPathWatched_) {
            // Bare names share one search path, so its folders are reported once per reader.
            searchPathWatched_ = true;
            for (const std::string& dir : programSearchPath())
                dependsOn_(dir);
        }
    }
    if (inserted)
        known->second = tabulo::programInstalled(program);
    return known->second;
}

std::optional<DesktopEntry> DesktopEntryReader::read(const std::string& path)
{
    auto file = readDesktopFile(path);
    if (!file || file->type != "Application")
        return std::nullopt;
    if (!desktopFileRunnable(*file, [this](const std::string& program) { return programInstalled(program); })
        || file->name.empty())
        return std::nullopt;
    return DesktopEntry {std::move(file->name), file->noDisplay || file->hidden};
}

} // namespace tabulo::dock
