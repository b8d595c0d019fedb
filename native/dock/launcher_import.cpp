// Dock import from desktop-entry launchers, with the property-list Dock's skip and duplicate rules.
#include "native/dock/launcher_import.h"
#include "base/i18n.h"
#include "base/utf8.h"

#include <cctype>
#include <set>

#include "native/dock/app_files.h"
#include "native/dock/app_locator.h"
#include "native/dock/dock_location.h"

namespace tabulo::dock {

namespace {

// Turns a dock's launcher list into an import answer made of apps and skipped labels.
// launcherImport takes a launcher through fixed stages: reject what is not a file, find the
// desktop entry's path, check that it exists, read it, then drop duplicates by desktop-file id.
// The ids gathered on the way go to importAnswer beside the apps, so the two must describe the
// same entries.
constexpr const char* notAnApp = QT_TRANSLATE_NOOP("Tolvane", "非应用条目");

bool hasScheme(const std::string& text)
{
    auto colon = text.find(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    for (size_t i = 0; i < colon; ++i) {
        char c = text[i];
        bool ok = std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
        if (!ok)
            return false;
    }
    return text[0] != '/';
}

// A label for an entry that cannot be read: its file name without ".desktop".
std::string stemOf(const std::string& pathOrId)
{
    std::string name = lastPathComponent(pathOrId);
    return lowercaseAscii(pathExtension(name)) == "desktop" ? deletingPathExtension(name) : name;
}

} // namespace

// Trailing slashes on a root are ignored and the first root containing the path wins:
// "/usr/share/applications/kde/konsole.desktop" below "/usr/share/applications/" gives
// "kde-konsole.desktop".
std::string desktopFileId(const std::string& path, const std::vector<std::string>& roots)
{
    for (std::string root : roots) {
        while (root.size() > 1 && root.back() == '/')
            root.pop_back();
        // The byte after the root must be a slash, so "/opt/apps" does not claim
        // "/opt/apps2/x.desktop".
        if (path.size() > root.size() + 1 && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/') {
            std::string id = path.substr(root.size() + 1);
            for (char& c : id)
                if (c == '/')
                    c = '-';
            return id;
        }
    }
    return lastPathComponent(path);
}

nlohmann::json launcherImport(DockLaunchers& source, AppLocator& locator, const std::vector<std::string>& roots)
{
    auto items = source.launchers();
    const bool readable = items.has_value();
    const std::vector<std::string> launchers = items.value_or(std::vector<std::string> {});

    auto apps = nlohmann::json::array();
    auto skipped = nlohmann::json::array();
    std::set<std::string> seen;
    DesktopEntryReader entries;

    for (const std::string& launcher : launchers) {
        std::optional<std::string> path;
        std::string id;
        // Empty text has to leave here, because front() below needs at least one character.
        if (launcher.empty() || (hasScheme(launcher) && launcher.rfind("file:", 0) != 0)) {
            // Docklets (trash, clock) and other non-file items.
            skipped.push_back(base::translated(notAnApp));
            continue;
        }
        if (launcher.rfind("file:", 0) == 0 || launcher.front() == '/') {
            path = dockItemPath(launcher);
            if (!path) {
                skipped.push_back(base::translated(notAnApp));
                continue;
            }
            if (lowercaseAscii(pathExtension(*path)) != "desktop") {
                skipped.push_back(base::validUtf8(lastPathComponent(*path)));
                continue;
            }
            id = desktopFileId(*path, roots);
            // An entry that moved (a package now installing it elsewhere) is still found by its id.
            // Paths here are bytes; the locator's identifiers and paths are texts.
            if (!fileExists(*path))
                if (auto moved = locator.locate(base::pathText(id)))
                    path = base::pathBytes(*moved);
        } else {
            id = launcher;
            if (auto found = locator.locate(id))
                path = base::pathBytes(*found);
        }
        // Without a path the id was not located, so the label is made from the id instead.
        if (!path || !fileExists(*path)) {
            skipped.push_back(base::validUtf8(stemOf(path.value_or(id)))
                              + base::translated(QT_TRANSLATE_NOOP("Tolvane", "（已不存在）")));
            continue;
        }
        auto entry = entries.read(*path);
        if (!entry) {
            skipped.push_back(base::validUtf8(stemOf(*path)));
            continue;
        }
        // Taken again from the final path, which may differ from the one the launcher gave;
        // launchers that end at the same file then share one id.
        std::string identifier = desktopFileId(*path, roots);
        // A repeat leaves no skipped label, and the first occurrence keeps its place.
        if (!seen.insert(identifier).second)
            continue;
        apps.push_back({{"id", base::pathText(identifier)},
                        {"name", entry->name},
                        {"path", base::pathText(*path)},
                        {"policy", "auto"}});
    }

    // An unreadable list arrives as zero launchers with readable false; the count includes skipped
    // and repeated launchers.
    return importAnswer(std::move(apps), seen, locator, readable, std::move(skipped), launchers.size());
}

} // namespace tabulo::dock
