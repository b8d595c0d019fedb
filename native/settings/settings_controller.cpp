// Placeholder settings controller: remembers nothing and shows nothing yet.
#include "native/settings/settings_controller.h"

namespace tabulo {

struct SettingsController::Impl {
    Emit emit;
};

SettingsController::SettingsController() : d(std::make_unique<Impl>()) {}
SettingsController::~SettingsController() = default;
void SettingsController::setEmit(Emit emit) { d->emit = std::move(emit); }
void SettingsController::update(const nlohmann::json&) {}
void SettingsController::show() {}
void SettingsController::hide() {}
void SettingsController::setTab(const nlohmann::json&) {}
bool SettingsController::isVisible() const { return false; }
void SettingsController::setAppearance(std::optional<bool>) {}

} // namespace tabulo
