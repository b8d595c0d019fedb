// The settings model: payload rules, local edits and the events the window sends.
#include "native/settings/settings_model.h"
#include "base/i18n.h"

#include <algorithm>

namespace tabulo {

using nlohmann::json;

namespace {

// The pointer leads into the given object, so it must not be kept past a change to that object. A
// key holding JSON null yields a valid pointer, not nullptr; callers test the type themselves.
const json* member(const json& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::string textOr(const json& object, const char* key, std::string fallback)
{
    const json* value = member(object, key);
    return value && value->is_string() ? value->get<std::string>() : fallback;
}

bool boolOr(const json& object, const char* key, bool fallback)
{
    const json* value = member(object, key);
    return value && value->is_boolean() ? value->get<bool>() : fallback;
}

json objectOrEmpty(const json& object, const char* key)
{
    const json* value = member(object, key);
    return value && value->is_object() ? *value : json::object();
}

} // namespace

SettingsModel::SettingsModel() = default;

// The token stored with the observer is the one returned: with nextToken_ at 7, both are 7 and the
// next observer gets 8. Tokens are not reused after unobserve.
int SettingsModel::observe(Observer observer)
{
    observers_.emplace_back(nextToken_, std::move(observer));
    return nextToken_++;
}

void SettingsModel::unobserve(int token)
{
    std::erase_if(observers_, [token](const auto& entry) { return entry.first == token; });
}

void SettingsModel::setEmit(Emit callback) { emit_ = std::move(callback); }

void SettingsModel::publish(SettingsField field)
{
    // A copy, so an observer may add or remove observers while being told.
    auto observers = observers_;
    // An observer removed during this round is still called in it, so whatever it captures must
    // live until publish returns. One added during the round is first told at the next publish.
    for (const auto& [token, observer] : observers)
        observer(field);
}

void SettingsModel::send(const json& event)
{
    if (emit_)
        emit_(event);
}

void SettingsModel::setTab(std::string tab)
{
    tab_ = std::move(tab);
    publish(SettingsField::Tab);
}

void SettingsModel::setQuery(std::string query)
{
    query_ = std::move(query);
    publish(SettingsField::Query);
}

void SettingsModel::update(const json& payload)
{
    // Each part is stored and published before the next is read, so an observer told of
    // Preferences still sees the previous state and login. Apart from the installed list, absent
    // parts are reset: an empty payload clears the preferences, local edits included.
    preferences_ = objectOrEmpty(payload, "preferences");
    publish(SettingsField::Preferences);
    state_ = objectOrEmpty(payload, "state");
    publish(SettingsField::State);
    // Null arrives before the first scan and must not wipe a list already shown.
    if (const json* installed = member(payload, "installed")) {
        if (auto apps = settingsAppsFrom(*installed)) {
            installed_ = std::move(*apps);
            publish(SettingsField::Installed);
        }
    }
    message_ = textOr(payload, "message", "");
    publish(SettingsField::Message);
    failure_ = textOr(payload, "failure", "");
    publish(SettingsField::Failure);
    loading_ = boolOr(payload, "loading", false);
    publish(SettingsField::Loading);
    login_ = boolOr(payload, "login", false);
    publish(SettingsField::Login);
}

std::vector<SettingsApp> SettingsModel::pinned() const
{
    const json* list = member(preferences_, "pinned");
    if (!list)
        return {};
    return settingsAppsFrom(*list).value_or(std::vector<SettingsApp> {});
}

bool SettingsModel::flag(const std::string& key) const { return boolOr(preferences_, key.c_str(), false); }

void SettingsModel::setFlag(const std::string& key, bool value)
{
    // The edit is stored before anyone is told, so observers read the new value at once, without
    // waiting for the host. The next payload replaces it with the host's own.
    preferences_[key] = value;
    publish(SettingsField::Preferences);
    send({{"kind", "preference"}, {"key", key}, {"value", value}});
}

int SettingsModel::count(const std::string& key) const
{
    const json* value = member(state_, key.c_str());
    return value && value->is_array() ? static_cast<int>(value->size()) : 0;
}

int SettingsModel::maxIcons() const
{
    const json* value = member(preferences_, "maxIcons");
    // Only a JSON integer counts; a missing value, 6.0 or "6" all give 5.
    if (!value || !value->is_number_integer())
        return 5;
    // Clamped only to keep a huge number from overflowing; the host validates the range.
    auto n = value->get<int64_t>();
    return static_cast<int>(std::clamp<int64_t>(n, -1'000'000, 1'000'000));
}

void SettingsModel::setMaxIcons(int value)
{
    // The clamped number is what gets stored and sent. A step beyond a limit still publishes and
    // emits, with the limit as its value.
    value = std::clamp(value, minIcons, maxIconsLimit);
    preferences_["maxIcons"] = value;
    publish(SettingsField::Preferences);
    send({{"kind", "preference"}, {"key", "maxIcons"}, {"value", value}});
}

std::string SettingsModel::stripShortcut() const
{
    const json* value = member(preferences_, "stripShortcut");
    return value && value->is_string() ? value->get<std::string>() : std::string("CommandOrControl+Alt+,");
}

void SettingsModel::setStripShortcut(const std::string& accelerator)
{
    preferences_["stripShortcut"] = accelerator;
    publish(SettingsField::Preferences);
    send({{"kind", "preference"}, {"key", "stripShortcut"}, {"value", accelerator}});
}

void SettingsModel::action(const std::string& kind) { send({{"kind", kind}}); }

void SettingsModel::requestLogin(bool value) { send({{"kind", "login"}, {"value", value}}); }

void SettingsModel::appAction(const std::string& kind, const SettingsApp& app, std::optional<json> value)
{
    json event = {{"kind", kind}, {"app", app.dictionary()}};
    // Without a value the key is left out altogether, whereas an optional holding JSON null sends
    // "value": null.
    if (value)
        event["value"] = std::move(*value);
    send(event);
}

// An explicit policy decides before the tray is considered; any other policy text is handled like
// "auto".
std::string SettingsModel::status(const SettingsApp& app) const
{
    if (app.policy == "always")
        return base::translated(QT_TRANSLATE_NOOP("Tolvane", "始终显示在应用栏"));
    if (app.policy == "running")
        return base::translated(QT_TRANSLATE_NOOP("Tolvane", "运行时让位给原生入口"));
    // Without a tray nothing yields; the settings section says once what is missing.
    if (!boolOr(state_, "trusted", false))
        return base::translated(QT_TRANSLATE_NOOP("Tolvane", "自动识别 · 保留应用入口"));
    const json* detections = member(state_, "detections");
    if (detections && detections->is_object()) {
        // One non-text entry discards the whole map, and this check also keeps the get below from
        // throwing. With {"a": "present", "b": 1}, app a is reported as keeping its entry, not as
        // yielding.
        bool allText = std::all_of(detections->begin(), detections->end(), [](const json& v) { return v.is_string(); });
        if (allText) {
            auto it = detections->find(app.id);
            if (it != detections->end() && it->get<std::string>() == "present")
                return base::translated(QT_TRANSLATE_NOOP("Tolvane", "原生入口可见 · 已让位"));
        }
    }
    return base::translated(QT_TRANSLATE_NOOP("Tolvane", "自动识别 · 保留应用入口"));
}

} // namespace tabulo
