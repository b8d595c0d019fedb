// GNOME's dock settings and favourites through GSettings.
#include "native/dock/gnome_dock.h"

#include "native/dock/dock_source.h"
#include "native/platform/gsettings_keys.h"

namespace tabulo::dock {

namespace {

// Maps the Dock's hide settings onto GNOME's dock keys and lists the favourites. Values given to
// setValue only collect in pending_; synchronize merges them into one set of writes for writeKeys,
// and until then copyValue does not show them. The favourites come from the shell's own schema and
// share no state with the domain.
constexpr const char* dockFixed = "dock-fixed";
constexpr const char* autohideKey = "autohide";
constexpr const char* intellihide = "intellihide";
constexpr const char* showDelay = "show-delay";
constexpr const char* savedKeys[] = {dockFixed, autohideKey, intellihide, showDelay};

} // namespace

std::optional<nlohmann::json> GnomeDockDomain::copyValue(const std::string& key)
{
    SettingsHandle dock = openSettings(dashToDockSchema);
    if (!dock)
        return std::nullopt;
    if (key == sourceStateKey) {
        auto keys = nlohmann::json::object();
        // User values rather than effective ones, so a key left at its default is not saved as if
        // the user had chosen it.
        for (const char* saved : savedKeys)
            keys[saved] = userValue(dock.get(), saved);
        return nlohmann::json {{"source", "gnome"}, {"keys", keys}};
    }
    // All three must agree: a dock that is not fixed and hides automatically still reads as false
    // when intellihide is on.
    if (key == "autohide")
        return nlohmann::json(effectiveValue(dock.get(), dockFixed) == false
                              && effectiveValue(dock.get(), autohideKey) == true
                              && effectiveValue(dock.get(), intellihide) == false);
    if (key == "autohide-delay") {
        auto delay = effectiveValue(dock.get(), showDelay);
        return delay.is_number() ? std::optional(delay) : std::nullopt;
    }
    return std::nullopt;
}

void GnomeDockDomain::setValue(const std::string& key, const nlohmann::json& value) { pending_[key] = value; }

bool GnomeDockDomain::synchronize()
{
    // Emptied before anything can fail, so values from a failed synchronise are not written by a
    // later one.
    auto pending = std::move(pending_);
    pending_.clear();
    if (pending.empty())
        return true;
    SettingsHandle dock = openSettings(dashToDockSchema);
    if (!dock)
        return false;

    KeyWrites writes;
    if (auto found = pending.find("autohide"); found != pending.end()) {
        const auto& autohide = found->second;
        if (autohide.is_null()) {
            // Null puts a key back to its default, which is how a backup of an unset value is
            // restored.
            writes[dockFixed] = writes[autohideKey] = writes[intellihide] = nullptr;
        } else if (!autohide.is_boolean()) {
            // Leaves before writeKeys, so a value of the wrong type changes none of the keys.
            return false;
        } else if (autohide.get<bool>()) {
            writes[dockFixed] = false;
            writes[autohideKey] = true;
            writes[intellihide] = false;
        } else {
            // Shown all the time: a fixed dock; how it would hide is left as the user set it.
            writes[dockFixed] = true;
        }
    }
    if (auto found = pending.find("autohide-delay"); found != pending.end())
        writes[showDelay] = found->second;
    // A backup taken from this dock restores its own four values, defaults as defaults.
    if (auto found = pending.find(sourceStateKey);
        found != pending.end() && found->second.is_object() && found->second.value("source", "") == "gnome") {
        // Must come after the mappings above, because it overrides them. A dock with intellihide
        // on is backed up with "autohide" false, which alone would write dock-fixed as true; the
        // saved keys put its own value back.
        const auto saved = found->second.find("keys");
        if (saved != found->second.end() && saved->is_object())
            for (const char* key : savedKeys)
                if (saved->contains(key))
                    writes[key] = saved->at(key);
    }
    return writeKeys(dock.get(), writes);
}

std::optional<std::vector<std::string>> GnomeFavorites::launchers()
{
    SettingsHandle shell = openSettings("org.gnome.shell");
    if (!shell)
        return std::nullopt;
    auto favorites = effectiveValue(shell.get(), "favorite-apps");
    if (!favorites.is_array())
        return std::nullopt;
    std::vector<std::string> ids;
    for (const auto& id : favorites)
        ids.push_back(id.is_string() ? id.get<std::string>() : std::string());
    return ids;
}

} // namespace tabulo::dock
