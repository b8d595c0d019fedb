// The settings controller: owns the model, creates the window on first show, keeps it after.
#include "native/settings/settings_controller.h"

#include "native/settings/settings_model.h"
#include "native/settings/settings_window.h"

namespace tabulo {

struct SettingsController::Impl {
    // Declared before the window so the window's views leave the model before it goes.
    SettingsModel model;
    std::unique_ptr<SettingsWindow> window;
    std::optional<bool> appearance;
    bool frameKept = true;
};

SettingsController::SettingsController()
    : d(std::make_unique<Impl>())
{
}
SettingsController::~SettingsController() = default;

void SettingsController::setEmit(Emit callback) { d->model.setEmit(std::move(callback)); }

void SettingsController::update(const nlohmann::json& payload)
{
    // Branches rather than a conditional expression, which would copy the whole payload.
    if (payload.is_object())
        d->model.update(payload);
    else
        d->model.update(nlohmann::json::object());
}

void SettingsController::show()
{
    if (!d->window) {
        d->window = std::make_unique<SettingsWindow>(d->model);
        d->window->setFrameKept(d->frameKept);
        d->window->root().setAppearance(d->appearance);
        d->window->place();
    }
    d->window->show();
    d->window->raise();
    d->window->activateWindow();
}

void SettingsController::hide()
{
    if (d->window)
        d->window->hide();
}

void SettingsController::setTab(const nlohmann::json& tab)
{
    d->model.setTab(tab.is_string() ? tab.get<std::string>() : "apps");
}

bool SettingsController::isVisible() const { return d->window && d->window->isVisible(); }

void SettingsController::setAppearance(std::optional<bool> dark)
{
    d->appearance = dark;
    if (d->window)
        d->window->root().setAppearance(dark);
}

void SettingsController::setFrameKept(bool kept)
{
    d->frameKept = kept;
    if (d->window)
        d->window->setFrameKept(kept);
}

SettingsModel& SettingsController::model() { return d->model; }
QWidget* SettingsController::window() const { return d->window.get(); }

} // namespace tabulo
