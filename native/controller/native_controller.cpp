// Placeholder controller: keeps the event queue; everything drawn comes later.
#include "native/controller/native_controller.h"

#include "native/settings/settings_controller.h"

namespace tabulo {

struct NativeController::Impl {
    bool qaMode = false;
    nlohmann::json events = nlohmann::json::array();
    SettingsController settings;
};

NativeController::NativeController() : d(std::make_unique<Impl>())
{
    d->settings.setEmit([this](const nlohmann::json& e) { emit(e); });
}
NativeController::~NativeController() = default;

void NativeController::setQaMode(bool qaMode) { d->qaMode = qaMode; }
bool NativeController::qaMode() const { return d->qaMode; }
void NativeController::start() {}
void NativeController::stop() { d->settings.hide(); }
void NativeController::configure(const nlohmann::json&) {}
void NativeController::refresh(bool) {}
void NativeController::scanExtras() {}
nlohmann::json NativeController::snapshot() const { return nlohmann::json::object(); }
void NativeController::emitError(const std::string& message) { emit({{"kind", "error"}, {"message", message}}); }
void NativeController::emit(const nlohmann::json& event) { d->events.push_back(event); }
nlohmann::json NativeController::takeEvents()
{
    nlohmann::json out = std::move(d->events);
    d->events = nlohmann::json::array();
    return out;
}
SettingsController& NativeController::settings() { return d->settings; }
void NativeController::launch(const AppEntry&) {}
void NativeController::allMenu() {}
void NativeController::closeCard() {}
bool NativeController::hasStrip() const { return false; }
void NativeController::scrollStrip(int64_t) {}
void NativeController::hover(int64_t) {}
void NativeController::setAppearance(bool) {}
void NativeController::capture(const std::string&) {}
void NativeController::qaSelfPreview() {}
void NativeController::previewStep(int64_t) {}
void NativeController::dockSuspend() {}

} // namespace tabulo
