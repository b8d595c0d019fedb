// Reading, judging and writing the Dock's hide settings, and the keeper that holds them.
#include <array>
#include <cmath>

#include "native/dock/dock.h"
#include "native/dock/dock_restarter.h"
#include "native/dock/preference_domain.h"

namespace tabulo::dock {

namespace {

constexpr std::array<const char*, 2> dockKeys{"autohide", "autohide-delay"};

} // namespace

nlohmann::json dockRead(PreferenceDomain& domain)
{
    domain.synchronize();
    auto settings = nlohmann::json::object();
    for (const char* key : dockKeys) {
        auto value = domain.copyValue(key).value_or(nullptr);
        // NaN and infinity have no JSON text: the whole answer would fail to encode.
        if (value.is_number_float() && !std::isfinite(value.get<double>()))
            value = nullptr;
        settings[key] = std::move(value);
    }
    return settings;
}

bool dockIsHidden(const nlohmann::json& settings)
{
    if (!settings.is_object() || settings.empty())
        return false;
    auto autohide = settings.find("autohide");
    auto delay = settings.find("autohide-delay");
    if (autohide == settings.end() || delay == settings.end())
        return false;
    return autohide->is_boolean() && autohide->get<bool>() && delay->is_number() &&
           delay->get<double>() == hiddenDelay;
}

Result<nlohmann::json> dockWrite(const nlohmann::json& settings, PreferenceDomain& domain,
                                 DockRestarter& restarter)
{
    // Both keys are checked before either is set, so a half-written backup never lingers
    // in the domain to be saved by a later synchronise.
    for (const char* key : dockKeys)
        if (!settings.is_object() || !settings.contains(key))
            return fail(1, "Dock 设置缺少备份字段");
    for (const char* key : dockKeys)
        domain.setValue(key, settings.at(key));
    if (!domain.synchronize())
        return fail(2, "无法保存 Dock 设置");

    auto status = restarter.restart();
    if (!status)
        return std::unexpected(status.error());
    if (*status != 0)
        return fail(3, "设置已保存，但 Dock 未能刷新。请注销后重新登录。");
    return dockRead(domain);
}

void maintainDock(bool dockPersistent, bool qaMode, std::string& dockError,
                  const std::function<void(const std::string&)>& emitError, PreferenceDomain& domain,
                  DockRestarter& restarter)
{
    if (!dockPersistent || qaMode)
        return;
    if (dockIsHidden(dockRead(domain))) {
        dockError.clear();
        return;
    }
    auto written = dockWrite({{"autohide", true}, {"autohide-delay", hiddenDelay}}, domain, restarter);
    if (written) {
        dockError.clear();
        return;
    }
    std::string text = "Dock 隐藏校准失败：" + written.error().description;
    // A failure that repeats on every tick is reported once.
    if (text != dockError && emitError)
        emitError(text);
    dockError = std::move(text);
}

nlohmann::json dockRead()
{
    auto domain = openDockDomain();
    return dockRead(*domain);
}

Result<nlohmann::json> dockWrite(const nlohmann::json& settings)
{
    auto domain = openDockDomain();
    auto restarter = systemDockRestarter();
    return dockWrite(settings, *domain, *restarter);
}

void maintainDock(bool dockPersistent, bool qaMode, std::string& dockError,
                  const std::function<void(const std::string&)>& emitError)
{
    if (!dockPersistent || qaMode)
        return;
    auto domain = openDockDomain();
    auto restarter = systemDockRestarter();
    maintainDock(dockPersistent, qaMode, dockError, emitError, *domain, *restarter);
}

} // namespace tabulo::dock
