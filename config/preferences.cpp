// Defaults, the identity rule and the pinned-list operations.
#include "config/preferences.h"

#include <set>

namespace config {
namespace {

// Lexical cleaning of a slash-separated path, as the identity rule needs it.
std::string cleanPath(const std::string& path)
{
    if (path.empty())
        return ".";
    const bool rooted = path.front() == '/';
    std::vector<std::string> parts;
    size_t i = 0;
    while (i < path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string::npos)
            j = path.size();
        const std::string element = path.substr(i, j - i);
        // Steps past the slash; repeated or trailing slashes then give empty elements, which are
        // skipped.
        i = j + 1;
        if (element.empty() || element == ".")
            continue;
        if (element == "..") {
            // A ".." cancels only a real name, so a relative path can keep leading ones:
            // "a/../../b" becomes "../b".
            if (!parts.empty() && parts.back() != "..") {
                parts.pop_back();
            } else if (!rooted) {
                parts.push_back("..");
            }
            // "/.." at the root stays the root.
            continue;
        }
        parts.push_back(element);
    }
    std::string out = rooted ? "/" : "";
    for (size_t k = 0; k < parts.size(); ++k) {
        if (k > 0)
            out += '/';
        out += parts[k];
    }
    return out.empty() ? "." : out;
}

} // namespace

Preferences Default()
{
    Preferences p;
    p.Version = 1;
    p.MaxIcons = 5;
    p.ShowRunning = true;
    p.AutoDedup = true;
    p.StripShortcut = defaultStripShortcut;
    return p;
}

// A non-empty ID is used as it stands; only paths are cleaned, so "/opt/./x" and "/opt/x" count as
// one app.
std::string Key(const App& a) { return a.ID.empty() ? cleanPath(a.Path) : a.ID; }

std::pair<std::vector<App>, int> Merge(const std::vector<App>& existing, const std::vector<App>& imported)
{
    std::vector<App> merged = existing;
    std::set<std::string> seen;
    for (const auto& app : existing)
        seen.insert(Key(app));
    int added = 0;
    for (const auto& app : imported) {
        // Checked before the key is recorded, so an incomplete entry cannot block a complete one
        // after it.
        if (app.Path.empty() || app.Name.empty())
            continue;
        // Inserting both tests and records the key, so repeats within `imported` are dropped too
        // and the first wins.
        if (!seen.insert(Key(app)).second)
            continue;
        App copy = app;
        if (copy.Policy.empty())
            copy.Policy = "auto";
        merged.push_back(std::move(copy));
        ++added;
    }
    return {std::move(merged), added};
}

int Import(Preferences& p, const std::vector<App>& apps)
{
    auto [merged, added] = Merge(p.Pinned, apps);
    // Returning here keeps the earlier undo snapshot when nothing new arrives.
    if (added == 0)
        return 0;
    // Must precede the assignment to Pinned, or the snapshot would hold the merged list.
    p.Undo = p.Pinned;
    p.HasUndo = true;
    p.Pinned = std::move(merged);
    return added;
}

bool UndoImport(Preferences& p)
{
    // The flag decides, since an empty Undo is a valid snapshot of an empty list.
    if (!p.HasUndo)
        return false;
    p.Pinned = p.Undo;
    p.Undo.clear();
    p.HasUndo = false;
    return true;
}

} // namespace config
