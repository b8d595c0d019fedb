// Building strip entries from app objects and from running applications.
#include "native/model/app_entry.h"
#include "base/i18n.h"

#include "native/model/path_names.h"

namespace tabulo {

nlohmann::json AppEntry::toJson() const { return {{"id", id}, {"name", name}, {"path", path}, {"policy", policy}}; }

// Only the path is required. {"path": "/apps/Notes.app/"} gives the name "Notes", the policy
// "auto" and the path itself, slash included, as id.
std::optional<AppEntry> AppEntry::fromDictionary(const nlohmann::json& dictionary)
{
    if (!dictionary.is_object())
        return std::nullopt;
    // A missing key and a value that is not a string both give null, so either one selects the
    // fallback.
    auto text = [&](const char* key) -> const std::string* {
        auto found = dictionary.find(key);
        return found != dictionary.end() && found->is_string() ? &found->get_ref<const std::string&>() : nullptr;
    };
    const std::string* path = text("path");
    if (!path || path->empty())
        return std::nullopt;

    AppEntry entry;
    entry.path = *path;
    entry.id = text("id") ? *text("id") : *path;
    entry.name = text("name") ? *text("name") : deletingPathExtension(lastPathComponent(*path));
    entry.policy = text("policy") ? *text("policy") : "auto";
    return entry;
}

AppEntry AppEntry::fromRunning(const RunningApp& app)
{
    AppEntry entry;
    entry.path = app.bundlePath;
    // An empty identifier falls back to the path, as a missing id does in fromDictionary, which
    // however keeps an id that is present but empty.
    entry.id = app.bundleIdentifier.empty() ? entry.path : app.bundleIdentifier;
    entry.name = app.localizedName.empty() ? base::translated(QT_TRANSLATE_NOOP("Tolvane", "应用")) : app.localizedName;
    entry.policy = "auto";
    return entry;
}

} // namespace tabulo
