// Persistent Dock hiding with its restorable backup, and importing the Dock's pinned apps.
#include "base/dock_hidden.h"
#include "base/i18n.h"
#include "config/decode_errors.h"
#include "config/json_text.h"
#include "host/desktop.h"

namespace host {

using nlohmann::json;

namespace {

struct DockImport {
    std::vector<config::App> Apps;
    std::vector<std::string> Skipped;
    bool Readable = false;
};

base::Result<> decodeImport(const json& data, DockImport& into)
{
    if (data.is_null())
        return {};
    if (!data.is_object())
        return base::fail(config::wrongType("import", base::translated(QT_TRANSLATE_NOOP("Tolvane", "对象")), data));
    if (const json* apps = config::findKey(data, "apps"); apps && !apps->is_null()) {
        if (auto read = decodeApps(*apps, into.Apps, "import.apps"); !read)
            return read;
    }
    if (const json* skipped = config::findKey(data, "skipped"); skipped && !skipped->is_null()) {
        if (!skipped->is_array())
            return base::fail(config::wrongType("import.skipped",
                                                base::translated(QT_TRANSLATE_NOOP("Tolvane", "文本列表")), *skipped));
        for (const auto& name : *skipped) {
            if (!name.is_string())
                return base::fail(config::wrongType("import.skipped[" + std::to_string(into.Skipped.size()) + "]",
                                                    base::translated(QT_TRANSLATE_NOOP("Tolvane", "文本")), name));
            into.Skipped.push_back(name.get<std::string>());
        }
    }
    if (const json* readable = config::findKey(data, "readable"); readable && !readable->is_null()) {
        if (!readable->is_boolean())
            return base::fail(config::wrongType("import.readable",
                                                base::translated(QT_TRANSLATE_NOOP("Tolvane", "布尔值")), *readable));
        into.Readable = readable->get<bool>();
    }
    return {};
}

} // namespace

void Desktop::setDockHidden(bool hidden, bool ask)
{
    if (qaMode()) {
        failure = base::translated(QT_TRANSLATE_NOOP("Tolvane", "验收模式禁用 Dock 写入。"));
        return;
    }
    if (hidden) {
        if (ask
            && !confirm(
                base::translated(QT_TRANSLATE_NOOP("Tolvane", "持续隐藏底部 Dock？")),
                base::translated(QT_TRANSLATE_NOOP(
                    "Tolvane",
                    "保存原设置，延长弹出延迟，并在启动、唤醒及运行期间自动保持。需要重启 Dock，可能短暂影响桌面与 工作区。退出后仍隐藏，可随时恢复。此方式依赖系统未公开偏好。")),
                base::translated(QT_TRANSLATE_NOOP("Tolvane", "保存并应用")))) {
            return;
        }
        // Read even when a backup exists: with no Dock to keep hidden the flag must not be saved.
        auto backup = call("dockRead");
        if (!backup) {
            failure = backup.error().description;
            return;
        }
        base::Result<> saved;
        if (prefs.DockBackup) {
            // The backup is taken once, before the first hiding; a later hide must not replace
            // the user's values with the hidden ones.
            saved = mutate([](config::Preferences& p) { p.DockPersistent = true; });
        } else {
            // Persisting the flag without a usable backup would make the Dock unrestorable.
            if (!backup->is_object() || backup->empty()) {
                failure = base::translated(QT_TRANSLATE_NOOP("Tolvane", "未能读取当前 Dock 设置，原设置保持不变。"));
                return;
            }
            saved = mutate([&](config::Preferences& p) {
                p.DockBackup = *backup;
                p.DockPersistent = true;
            });
        }
        if (saved)
            message = base::translated(
                QT_TRANSLATE_NOOP("Tolvane", "底部 Dock 已持续隐藏，退出或重开后保留，可在此恢复原设置。"));
        return;
    }

    if (!prefs.DockBackup) {
        // Only a hand-edited file keeps the flag without a backup: nothing to write back, but
        // the keeper must not go on hiding the Dock.
        if (prefs.DockPersistent)
            (void)mutate([](config::Preferences& p) { p.DockPersistent = false; });
        return;
    }
    auto current = call("dockRead");
    if (!current && current.error().description == base::translated(base::noDockNotice)) {
        // The Dock that was hidden is gone: nothing to write back to, and nothing to keep hidden.
        // The backup stays for a Dock that comes back; the next hide takes it up again.
        call("dockSuspend");
        if (mutate([](config::Preferences& p) { p.DockPersistent = false; }))
            message = base::translated(
                QT_TRANSLATE_NOOP("Tolvane", "未检测到 Dock，持续隐藏已关闭。原设置的备份保留，下次开启时沿用。"));
        return;
    }
    if (!current) {
        failure = current.error().description;
        return;
    }
    // The Dock is still exactly as the keeper left it.
    const std::string detail = base::dockIsHidden(*current)
        ? base::translated(
            QT_TRANSLATE_NOOP("Tolvane", "还原开启隐藏前的两项原值，并重启 Dock。原有固定应用和顺序保留。"))
        : base::translated(QT_TRANSLATE_NOOP(
            "Tolvane",
            "Dock 偏好已发生变化。恢复会覆盖 autohide 和 autohide-delay 两项并重启 Dock，其他设置保持不变。"));
    if (ask
        && !confirm(base::translated(QT_TRANSLATE_NOOP("Tolvane", "恢复原生 Dock？")), detail,
                    base::translated(QT_TRANSLATE_NOOP("Tolvane", "恢复 Dock"))))
        return;
    // The keeper must stop first, or it could hide the Dock again between write and save.
    call("dockSuspend");
    if (auto written = call("dockWrite", *prefs.DockBackup); !written) {
        failure = written.error().description;
        syncNative(); // the flag is still set, so configure turns the keeper back on
        return;
    }
    const auto saved = mutate([](config::Preferences& p) {
        p.DockBackup.reset();
        p.DockPersistent = false;
    });
    if (saved)
        message = base::translated(QT_TRANSLATE_NOOP("Tolvane", "已恢复原生 Dock，持续隐藏已关闭。"));
}

void Desktop::toggleDock() { setDockHidden(!prefs.DockPersistent, true); }

void Desktop::importDock()
{
    auto data = call("import");
    if (!data) {
        failure = data.error().description;
        return;
    }
    DockImport result;
    if (auto read = decodeImport(*data, result); !read) {
        failure = read.error().description;
        return;
    }
    if (!result.Readable) {
        failure = base::translated(QT_TRANSLATE_NOOP("Tolvane", "未能读取当前 Dock 配置，原设置保持不变。"));
        return;
    }
    int added = 0;
    if (config::Merge(prefs.Pinned, result.Apps).second > 0) {
        if (!mutate([&](config::Preferences& p) { added = config::Import(p, result.Apps); }))
            return;
    } else {
        failure.clear();
    }
    const int existing = static_cast<int>(result.Apps.size()) - added;
    // One text per count, so each takes its own plural form in translation.
    message = base::translated(QT_TRANSLATE_N_NOOP("Tolvane", "已新增 %n 个应用，"), added)
        + base::translated(QT_TRANSLATE_N_NOOP("Tolvane", "%n 个已存在，"), existing)
        + base::translated(QT_TRANSLATE_N_NOOP("Tolvane", "跳过 %n 项。原 Dock 保持不变。"),
                           static_cast<int>(result.Skipped.size()));
    if (!result.Skipped.empty()) {
        message += base::translated(QT_TRANSLATE_NOOP("Tolvane", " 跳过："));
        for (size_t i = 0; i < result.Skipped.size(); ++i) {
            if (i > 0)
                message += "、";
            message += result.Skipped[i];
        }
    }
}

bool Desktop::handleDockReaction(const NativeEvent& e)
{
    if (e.Kind == "import") {
        importDock();
    } else if (e.Kind == "toggleDock") {
        toggleDock();
    } else {
        return false;
    }
    return true;
}

} // namespace host
