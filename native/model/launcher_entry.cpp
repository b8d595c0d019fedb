// Decoding of launcher-entry updates and the table of what each application set.
#include "native/model/launcher_entry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tabulo {

namespace {

constexpr std::string_view scheme = "application://";
constexpr std::string_view suffix = ".desktop";

std::optional<std::string> desktopId(std::string_view uri)
{
    if (!uri.starts_with(scheme))
        return std::nullopt;
    const std::string_view id = uri.substr(scheme.size());
    // The size test refuses a bare ".desktop", which has no name before the suffix. A slash or an
    // embedded NUL also rejects the id.
    if (id.size() <= suffix.size() || !id.ends_with(suffix) || id.find('/') != std::string_view::npos
        || id.find('\0') != std::string_view::npos)
        return std::nullopt;
    return std::string(id);
}

std::optional<bool> boolean(const LauncherValue& value)
{
    if (const bool* b = std::get_if<bool>(&value))
        return *b;
    return std::nullopt;
}

// Accepts either integer type: -1 gives nothing, while 5000000 becomes 1000000.
std::optional<int64_t> count(const LauncherValue& value)
{
    if (const int64_t* n = std::get_if<int64_t>(&value))
        return *n < 0 ? std::nullopt : std::optional<int64_t>(std::min(*n, maxLauncherCount));
    // Capping before the cast keeps the value within the signed range.
    if (const uint64_t* n = std::get_if<uint64_t>(&value))
        return static_cast<int64_t>(std::min<uint64_t>(*n, maxLauncherCount));
    return std::nullopt;
}

std::optional<double> progress(const LauncherValue& value)
{
    const double* d = std::get_if<double>(&value);
    // NaN has to be caught here, because clamp compares false on both sides and would pass it
    // through. Infinity needs no such test and clamps to 1.
    if (!d || std::isnan(*d))
        return std::nullopt;
    return std::clamp(*d, 0.0, 1.0);
}

} // namespace

std::optional<LauncherUpdate> decodeLauncherUpdate(std::string_view appUri,
                                                   const std::vector<LauncherProperty>& properties)
{
    std::optional<std::string> id = desktopId(appUri);
    if (!id)
        return std::nullopt;
    LauncherUpdate update;
    update.id = std::move(*id);
    // A value that does not decode leaves the field as the update found it.
    const auto set = [](auto& field, auto decoded) {
        // When a key is repeated, the last value that decodes wins.
        if (decoded)
            field = decoded;
    };
    for (const LauncherProperty& property : properties) {
        if (property.key == "count")
            set(update.count, count(property.value));
        else if (property.key == "count-visible")
            set(update.countVisible, boolean(property.value));
        else if (property.key == "progress")
            set(update.progress, tabulo::progress(property.value));
        else if (property.key == "progress-visible")
            set(update.progressVisible, boolean(property.value));
        else if (property.key == "urgent")
            set(update.urgent, boolean(property.value));
    }
    return update;
}

// 99 stays "99", and 100 is the first to become "99+".
std::string launcherCountText(int64_t count) { return count > 99 ? "99+" : std::to_string(count); }

// Reduces stored values to what is drawn. A hidden count or progress stays in the table, so a
// later update that only sets its visibility brings it back.
LauncherBadge LauncherEntries::badgeOf(const Values& values)
{
    LauncherBadge badge;
    if (values.countVisible && values.count > 0)
        badge.count = values.count;
    if (values.progressVisible)
        badge.progress = values.progress;
    badge.urgent = values.urgent;
    return badge;
}

bool LauncherEntries::apply(const std::string& sender, const LauncherUpdate& update)
{
    auto it = values_.find(update.id);
    if (it == values_.end()) {
        // A full table refuses only new ids; entries already present still take updates.
        if (values_.size() >= capacity)
            return false;
        it = values_.emplace(update.id, Values {}).first;
    }
    Values& values = it->second;
    // The badge is compared before and after, not the raw values: setting count to 5 while it is
    // hidden reports no change, and making it visible afterwards does.
    const LauncherBadge before = badgeOf(values);
    // The latest sender owns the entry: an application restarted under a new bus name keeps its badge
    // until that name leaves.
    values.sender = sender;
    values.count = update.count.value_or(values.count);
    values.countVisible = update.countVisible.value_or(values.countVisible);
    values.progress = update.progress.value_or(values.progress);
    values.progressVisible = update.progressVisible.value_or(values.progressVisible);
    values.urgent = update.urgent.value_or(values.urgent);
    return badgeOf(values) != before;
}

// Matches the last sender of each entry, so an entry since taken over by another name survives the
// old one leaving.
bool LauncherEntries::senderGone(const std::string& sender)
{
    bool changed = false;
    for (auto it = values_.begin(); it != values_.end();) {
        if (it->second.sender == sender) {
            // Erasing an entry whose badge was already empty does not count as a change, as
            // nothing drawn disappears.
            changed = changed || !badgeOf(it->second).empty();
            it = values_.erase(it);
        } else {
            ++it;
        }
    }
    return changed;
}

// An unknown id gives an empty badge.
LauncherBadge LauncherEntries::badge(const std::string& id) const
{
    const auto it = values_.find(id);
    return it == values_.end() ? LauncherBadge {} : badgeOf(it->second);
}

} // namespace tabulo
