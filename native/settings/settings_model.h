// What the settings window shows and the only way its controls reach the host: events.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "native/settings/settings_app.h"

namespace tabulo {

enum class SettingsField { Tab, Query, Preferences, State, Installed, Message, Failure, Loading, Login };

class SettingsModel {
public:
    using Emit = std::function<void(const nlohmann::json& event)>;
    using Observer = std::function<void(SettingsField)>;

    SettingsModel();

    // Observers hear every published assignment, also of an unchanged value.
    int observe(Observer observer);
    void unobserve(int token);
    void setEmit(Emit callback);

    const std::string& tab() const { return tab_; }
    void setTab(std::string tab);
    const std::string& query() const { return query_; }
    void setQuery(std::string query);
    const nlohmann::json& preferences() const { return preferences_; }
    const nlohmann::json& state() const { return state_; }
    const std::vector<SettingsApp>& installed() const { return installed_; }
    const std::string& message() const { return message_; }
    const std::string& failure() const { return failure_; }
    bool loading() const { return loading_; }
    bool login() const { return login_; }

    // One settingsUpdate payload; tab and query are never touched.
    void update(const nlohmann::json& payload);

    std::vector<SettingsApp> pinned() const;
    bool flag(const std::string& key) const;
    // Stores the value first so the switch keeps its new position while the host decides.
    void setFlag(const std::string& key, bool value);
    int count(const std::string& key) const;
    int maxIcons() const;
    void setMaxIcons(int value);
    // The strip's focus shortcut as an accelerator text ("CommandOrControl+Alt+,").
    std::string stripShortcut() const;
    void setStripShortcut(const std::string& accelerator);

    void action(const std::string& kind);
    // Asks the host to change open-at-login; `login` stays as it is until the host answers.
    void requestLogin(bool value);
    void appAction(const std::string& kind, const SettingsApp& app, std::optional<nlohmann::json> value = std::nullopt);
    std::string status(const SettingsApp& app) const;

    static constexpr int minIcons = 2;
    static constexpr int maxIconsLimit = 12;

private:
    void publish(SettingsField field);
    void send(const nlohmann::json& event);

    std::string tab_ = "apps";
    std::string query_;
    nlohmann::json preferences_ = nlohmann::json::object();
    nlohmann::json state_ = nlohmann::json::object();
    std::vector<SettingsApp> installed_;
    std::string message_;
    std::string failure_;
    bool loading_ = false;
    bool login_ = false;
    Emit emit_;
    std::vector<std::pair<int, Observer>> observers_;
    int nextToken_ = 1;
};

} // namespace tabulo
