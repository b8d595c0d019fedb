// Owner of the settings window: its model, the window created on first show, tab and visibility.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

class QWidget;

namespace tabulo {

class SettingsModel;

class SettingsController {
public:
    using Emit = std::function<void(const nlohmann::json& event)>;

    SettingsController();
    ~SettingsController();
    SettingsController(const SettingsController&) = delete;
    SettingsController& operator=(const SettingsController&) = delete;

    // Every event the window's model emits goes here (the controller appends it to its queue).
    void setEmit(Emit emit);
    // The "args" object of settingsUpdate; applied to the model also while no window exists.
    void update(const nlohmann::json& payload);
    // Creates the window on first use, then brings it forward.
    void show();
    // Orders the window out if it exists.
    void hide();
    // A non-text value selects "apps".
    void setTab(const nlohmann::json& tab);
    // The window exists and is on screen.
    bool isVisible() const;
    // Forced appearance for acceptance screenshots; nullopt follows the system.
    void setAppearance(std::optional<bool> dark);
    // Whether the window's frame is restored from and saved to the user's settings (kept by default).
    void setFrameKept(bool kept);

    // For tests and screenshots: the model the window shows, and the window once it exists.
    SettingsModel& model();
    QWidget* window() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace tabulo
