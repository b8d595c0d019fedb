// Reading, judging and writing the Dock's hide settings, and the keeper that holds them.
#include "base/dock_hidden.h"
#include "base/i18n.h"
#include <array>
#include <cmath>

#include "native/dock/dock.h"
#include "native/dock/dock_restarter.h"
#include "native/dock/dock_source.h"
#include "native/dock/preference_domain.h"

namespace tabulo::dock {

namespace {

constexpr std::array<const char*, 2> dockKeys {"autohide", "autohide-delay"};

// Two nulls would read as a Dock with nothing set, and be saved as the backup of one.
Result<nlohmann::json> noDock() { return fail(6, base::translated(base::noDockNotice)); }

} // namespace

Result<nlohmann::json> dockRead(PreferenceDomain& domain)
{
    if (!domain.present())
        return noDock();
    domain.synchronize();
    if (!domain.readable())
        return fail(5, base::translated(QT_TRANSLATE_NOOP("Tolvane", "未能读取当前 Dock 配置，原设置保持不变。")));
    auto settings = nlohmann::json::object();
    for (const char* key : dockKeys) {
        auto value = domain.copyValue(key).value_or(nullptr);
        // NaN and infinity have no JSON text: the whole answer would fail to encode.
        if (value.is_number_float() && !std::isfinite(value.get<double>()))
            value = nullptr;
        settings[key] = std::move(value);
    }
    if (auto state = domain.copyValue(sourceStateKey))
        settings[sourceStateKey] = std::move(*state);
    return settings;
}

Result<nlohmann::json> dockWrite(const nlohmann::json& settings, PreferenceDomain& domain, DockRestarter& restarter)
{
    // Both keys are checked before either is set, so a half-written backup never lingers
    // in the domain to be saved by a later synchronise.
    for (const char* key : dockKeys)
        if (!settings.is_object() || !settings.contains(key))
            return fail(1, base::translated(QT_TRANSLATE_NOOP("Tolvane", "Dock 设置缺少备份字段")));
    if (!domain.present())
        return noDock();
    // Values set over a file that could not be read would be saved as the whole file.
    if (!domain.readable())
        return fail(5, base::translated(QT_TRANSLATE_NOOP("Tolvane", "未能读取当前 Dock 配置，原设置保持不变。")));
    for (const char* key : dockKeys)
        domain.setValue(key, settings.at(key));
    // Only a domain that keeps such a state is handed one (a property-list file gets no stray key).
    if (settings.contains(sourceStateKey) && domain.copyValue(sourceStateKey))
        domain.setValue(sourceStateKey, settings.at(sourceStateKey));
    if (!domain.synchronize())
        return fail(2, base::translated(QT_TRANSLATE_NOOP("Tolvane", "无法保存 Dock 设置")));

    auto status = restarter.restart();
    if (!status)
        return std::unexpected(status.error());
    if (*status != 0)
        return fail(3,
                    base::translated(QT_TRANSLATE_NOOP("Tolvane", "设置已保存，但 Dock 未能刷新。请注销后重新登录。")));
    return dockRead(domain);
}

void maintainDock(bool dockPersistent, bool qaMode, std::string& dockError,
                  const std::function<void(const std::string&)>& emitError, PreferenceDomain& domain,
                  DockRestarter& restarter)
{
    if (!dockPersistent || qaMode)
        return;
    auto current = dockRead(domain);
    if (!current) {
        keeperOutcome(current, dockError, emitError);
        return;
    }
    if (dockIsHidden(*current)) {
        dockError.clear();
        return;
    }
    keeperOutcome(dockWrite({{"autohide", true}, {"autohide-delay", hiddenDelay}}, domain, restarter), dockError,
                  emitError);
}

void keeperOutcome(const Result<nlohmann::json>& written, std::string& dockError,
                   const std::function<void(const std::string&)>& emitError)
{
    if (written) {
        dockError.clear();
        return;
    }
    std::string text =
        base::translated(QT_TRANSLATE_NOOP("Tolvane", "Dock 隐藏校准失败：")) + written.error().description;
    // A failure that repeats on every tick is reported once.
    if (text != dockError && emitError)
        emitError(text);
    dockError = std::move(text);
}

Result<nlohmann::json> dockRead() { return dockRead(*openDockSource().domain); }

Result<nlohmann::json> dockWrite(const nlohmann::json& settings)
{
    DockSource dock = openDockSource();
    return dockWrite(settings, *dock.domain, *dock.restarter);
}

void maintainDock(bool dockPersistent, bool qaMode, std::string& dockError,
                  const std::function<void(const std::string&)>& emitError)
{
    if (!dockPersistent || qaMode)
        return;
    DockSource dock = openDockSource();
    maintainDock(dockPersistent, qaMode, dockError, emitError, *dock.domain, *dock.restarter);
}

} // namespace tabulo::dock
