// The desktop record's lifecycle: start, shell handlers, pushing state, polling and quitting.
#include "host/desktop.h"

#include <algorithm>

#include "base/i18n.h"

#include "config/json_text.h"
#include "host/log.h"
#include "host/shell/accelerator.h"

namespace host {

namespace {

using nlohmann::json;

constexpr const char* allAppsShortcut = "CommandOrControl+Alt+Space";
// Asks the running instance for the all-applications menu: what a desktop without a global key
// grab for us (a Wayland compositor) binds its own key to.
constexpr const char* allAppsSwitch = "--all-apps";
constexpr const char* shortcutFailed =
    QT_TRANSLATE_NOOP("Tolvane", "全局快捷键注册失败，可通过菜单栏管理入口打开应用列表。");
// The waiting shell gets the process id and bundle as positional arguments, never spliced into
// the script. There is no bundle opener here, so it starts the bundle's executable itself.
constexpr const char* relaunchScript =
    "while kill -0 \"$1\" 2>/dev/null; do sleep 0.1; done; exec \"$2\"/Contents/MacOS/tabulo";

// Why `accelerator` cannot be the strip's shortcut; empty when it can be tried.
std::string stripShortcutProblem(const std::string& accelerator)
{
    const auto combo = parseAccelerator(accelerator);
    // Without Ctrl, Alt or Super the grab would take a key away from typing everywhere.
    if (!combo || !(combo->keyboardModifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return base::translated(QT_TRANSLATE_NOOP("Tolvane", "无法用作全局快捷键：")) + accelerator;
    if (combo == parseAccelerator(allAppsShortcut))
        return base::translated(QT_TRANSLATE_NOOP("Tolvane", "这个快捷键已用于打开完整应用列表，请另选一个。"));
    return {};
}

bool hasDockBackup(const config::Preferences& p)
{
    return p.DockBackup && !p.DockBackup->is_null() && !(p.DockBackup->is_object() && p.DockBackup->empty());
}

} // namespace

Desktop::Desktop(Shell& shell, std::string configPath_, std::string qaDir_)
    : configPath(std::move(configPath_))
    , qaDir(std::move(qaDir_))
    , shell_(shell)
{
}

std::vector<MenuItem> Desktop::applicationMenu()
{
    MenuItem app;
    app.label = base::translated(QT_TRANSLATE_NOOP("Tolvane", "砚舟"));
    MenuItem settings;
    settings.label = base::translated(QT_TRANSLATE_NOOP("Tolvane", "设置…"));
    settings.accelerator = "CommandOrControl+,";
    settings.action = [this] { show(); };
    MenuItem separator;
    separator.separator = true;
    MenuItem quitItem;
    quitItem.label = base::translated(QT_TRANSLATE_NOOP("Tolvane", "退出砚舟"));
    quitItem.action = [this] { quit(); };
    app.submenu = {settings, separator, quitItem};
    MenuItem edit;
    edit.role = "editMenu";
    return {app, edit};
}

void Desktop::ready(const std::vector<std::string>& args)
{
    auto loaded = config::Load(configPath);
    if (!loaded) {
        fatal(loaded.error().description);
        return;
    }
    prefs = std::move(*loaded);
    auto bridge =
        loadNative ? loadNative() : base::fail(base::translated(QT_TRANSLATE_NOOP("Tolvane", "原生模块没有响应")));
    if (bridge && !*bridge)
        bridge = base::fail(base::translated(QT_TRANSLATE_NOOP("Tolvane", "原生模块没有响应")));
    if (!bridge) {
        fatal(bridge.error().description);
        return;
    }
    native = std::move(*bridge);
    if (auto started = call("start", json {{"qaMode", qaMode()}}); !started) {
        fatal(base::translated(QT_TRANSLATE_NOOP("Tolvane", "原生模块无法启动：")) + started.error().description);
        return;
    }
    syncNative();
    shell_.setApplicationMenu(applicationMenu());
    const bool registered = shell_.registerGlobalShortcut(allAppsShortcut, [this] { call("all"); });
    if (!registered && shell_.globalKeysGrabbable())
        message = base::translated(shortcutFailed);
    // Said first: it explains every application missing from the strip.
    if (const std::string notice = shell_.sessionNotice(); !notice.empty())
        message = message.empty() ? notice : notice + " " + message;
    // The strip by keyboard; a combination the common desktops leave free. Without it the strip is
    // still reached by the pointer and by screen readers, so a refusal is only logged.
    // A hand-edited file may name a key that cannot serve; the strip then keeps the usual one.
    std::string strip = prefs.StripShortcut;
    if (const std::string problem = stripShortcutProblem(strip); !problem.empty()) {
        logError(problem);
        strip = config::defaultStripShortcut;
    }
    if (shell_.registerGlobalShortcut(strip, [this] { call("focusStrip"); }))
        stripShortcut_ = strip;
    else
        logError("global shortcut not registered: " + strip);
    if (!qaMode()) {
        for (const auto& arg : args)
            if (arg == "--hide-dock")
                setDockHidden(true, false);
    }
    if (prefs.Pinned.empty())
        show();
    if (std::find(args.begin(), args.end(), allAppsSwitch) != args.end())
        call("all");
    // The ticker runs on the main thread, where every exchange has to happen anyway: four times
    // a second a background task would wake only to hand its work over and wait.
    pollTicker_ = shell_.startTicker(250, [this] { poll(); });
    if (qaMode() && acceptanceRun)
        shell_.runInBackground([this] { acceptanceRun(*this); },
                               [](const base::Result<>& ran) {
                                   if (!ran)
                                       logError(ran.error().description);
                               });
}

base::Result<> Desktop::changeStripShortcut(const std::string& accelerator)
{
    if (const std::string problem = stripShortcutProblem(accelerator); !problem.empty()) {
        failure = problem;
        refresh();
        return base::fail(problem);
    }
    const bool same = parseAccelerator(accelerator) == parseAccelerator(stripShortcut_);
    // The new grab is taken before the old one goes, so a refusal leaves the strip its shortcut.
    if (!same && !shell_.registerGlobalShortcut(accelerator, [this] { call("focusStrip"); })) {
        failure = base::translated(QT_TRANSLATE_NOOP("Tolvane", "无法注册快捷键 ")) + accelerator
            + base::translated(QT_TRANSLATE_NOOP("Tolvane", "：它可能已被其他程序占用，请另选一个。"));
        refresh();
        return base::fail(failure);
    }
    // Not saved: the old shortcut stays, as the file says.
    if (auto saved = mutate([&](config::Preferences& p) { p.StripShortcut = accelerator; });
        !saved && prefs.StripShortcut != accelerator) {
        if (!same)
            shell_.unregisterGlobalShortcut(accelerator);
        return saved;
    }
    if (!same) {
        if (!stripShortcut_.empty())
            shell_.unregisterGlobalShortcut(stripShortcut_);
        stripShortcut_ = accelerator;
    }
    return {};
}

void Desktop::secondInstance(const std::vector<std::string>& args)
{
    if (std::find(args.begin(), args.end(), allAppsSwitch) != args.end()) {
        call("all");
        return;
    }
    show();
}

void Desktop::activate(bool hasVisibleWindows)
{
    if (hasVisibleWindows || closing)
        return;
    show();
}

void Desktop::beforeQuit() { closing = true; }

void Desktop::willQuit()
{
    closing = true;
    if (done.raise())
        pollTicker_.reset();
    if (native)
        call("stop");
}

void Desktop::show()
{
    if (!native)
        return;
    refresh();
    call("settingsShow");
}

nlohmann::ordered_json Desktop::settingsPayload()
{
    // Members ascending; the records inside keep their field order.
    nlohmann::ordered_json payload = nlohmann::ordered_json::object();
    payload["failure"] = failure;
    payload["installed"] = installed ? encodeApps(*installed) : json(nullptr);
    payload["loading"] = loading;
    payload["login"] = shell_.openAtLogin();
    payload["message"] = message;
    payload["preferences"] = config::toOrderedJson(prefs);
    payload["state"] = encodeSnapshot(state);
    return payload;
}

base::Result<json> Desktop::call(const std::string& command, const nlohmann::ordered_json& args)
{
    if (!native)
        return base::fail(base::translated(QT_TRANSLATE_NOOP("Tolvane", "原生库尚未加载")));
    return native(command, args);
}

void Desktop::refresh()
{
    if (!native)
        return;
    call("settingsUpdate", settingsPayload());
}

void Desktop::syncNative()
{
    if (!native)
        return;
    if (auto configured = call("configure", config::toOrderedJson(prefs)); !configured)
        failure = configured.error().description;
    readSnapshot();
    if (!state.DockError.empty())
        failure = state.DockError;
    refresh();
}

void Desktop::poll()
{
    // A tick that falls due while a batch is still being handled (a reaction's dialog runs a
    // loop of its own) is dropped: batches never overlap, and the poll waits for the dialog.
    if (polling_ || done.raised() || !native)
        return;
    polling_ = true;
    struct Release {
        bool& flag;
        ~Release() { flag = false; }
    } release {polling_};

    auto data = call("events");
    std::vector<NativeEvent> events;
    base::Result<> decoded = data ? decodeEvents(*data, events) : std::unexpected(data.error());
    if (!decoded) {
        logError(base::translated(QT_TRANSLATE_NOOP("Tolvane", "读取原生事件失败：")) + decoded.error().description);
        return;
    }
    ++pollSuccesses_;
    for (const auto& e : events)
        handleEvent(e);
    if (!events.empty())
        refresh();
    if (pollSuccesses_ % 8 != 0 || closing)
        return;
    if (nativeIfChanged) {
        // At rest the answer is the same text each time: nothing to read.
        auto changed = nativeIfChanged("snapshot", polledSnapshot_);
        if (!changed)
            return;
        Snapshot fresh;
        if (*changed) {
            if (!decodeSnapshot(**changed, fresh))
                return;
            state = std::move(fresh);
        }
    } else {
        Snapshot fresh;
        auto snapshot = call("snapshot");
        if (!snapshot || !decodeSnapshot(*snapshot, fresh))
            return;
        state = std::move(fresh);
    }
    if (state.SettingsVisible)
        refresh();
}

void Desktop::readSnapshot()
{
    polledSnapshot_.clear();
    if (auto data = call("snapshot"))
        (void)decodeSnapshot(*data, state); // a partly decoded snapshot still updates what it carried
}

void Desktop::handleEvent(const NativeEvent& e)
{
    if (handleReaction(e))
        return;
    handleDockReaction(e);
}

void Desktop::fatal(const std::string& err)
{
    logError(err);
    MessageDialog dialog;
    dialog.type = "error";
    dialog.title = base::translated(QT_TRANSLATE_NOOP("Tolvane", "砚舟无法启动"));
    dialog.message = err;
    shell_.showMessageBox(dialog);
    shell_.requestQuit();
}

bool Desktop::confirm(const std::string& title, const std::string& detail, const std::string& button)
{
    MessageDialog dialog;
    dialog.type = "warning";
    dialog.title = title;
    dialog.message = title;
    dialog.detail = detail;
    dialog.buttons = {base::translated(QT_TRANSLATE_NOOP("Tolvane", "取消")), button};
    dialog.defaultId = 0;
    dialog.cancelId = 0;
    const auto chosen = shell_.showMessageBox(dialog);
    return chosen && *chosen == 1;
}

void Desktop::quit()
{
    if (hasDockBackup(prefs)
        && !confirm(base::translated(QT_TRANSLATE_NOOP("Tolvane", "退出砚舟？")),
                    base::translated(
                        QT_TRANSLATE_NOOP("Tolvane", "底部 Dock 将保持深度隐藏。可先在设置中恢复，或按恢复说明操作。")),
                    base::translated(QT_TRANSLATE_NOOP("Tolvane", "保持隐藏并退出"))))
        return;
    closing = true;
    shell_.requestQuit();
}

void Desktop::relaunch()
{
    if (qaMode()) {
        message = base::translated(QT_TRANSLATE_NOOP("Tolvane", "验收模式不重开正常应用。"));
        return;
    }
    const auto executable = shell_.executablePath();
    if (!executable) {
        failure = executable.error().description;
        return;
    }
    const std::string bundle = bundlePathOf(*executable);
    const auto started = shell_.startDetached(
        "/bin/sh", {"-c", relaunchScript, "tolvane-relaunch", std::to_string(shell_.processId()), bundle});
    if (!started) {
        failure = base::translated(QT_TRANSLATE_NOOP("Tolvane", "无法重新打开：")) + started.error().description;
        return;
    }
    closing = true;
    shell_.requestQuit();
}

} // namespace host
