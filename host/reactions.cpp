// Reactions to native events and the one path by which preferences change.
#include "base/i18n.h"
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/json_number.h"
#include "config/decode_errors.h"
#include "config/json_text.h"
#include "config/preferences_json.h"
#include "host/desktop.h"

namespace host {

using nlohmann::json;

namespace {

// The library's first reading of the application folders takes well under a second; a bound
// still ends the wait should it never come.
constexpr auto installedRetry = std::chrono::milliseconds(100);
// With installedRetry between tries, the wait ends after about 30 seconds (300 pauses of 100 ms),
// plus the time the calls themselves take.
constexpr int installedTries = 300;

constexpr const char* accessibilitySettingsLink =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";

// An event's raw "value" text; nullopt when absent, null or malformed, so that the event is ignored.
std::optional<json> parseValue(const std::string& raw)
{
    // Value stays empty when decodeEvents found no "value" member. Such text would make the parser
    // throw, so it is sorted out first.
    if (raw.empty())
        return std::nullopt;
    try {
        json v = json::parse(raw);
        // The text "null" parses without an exception, so it needs its own test to count as no
        // value.
        if (v.is_null())
            return std::nullopt;
        return v;
    } catch (const json::exception&) {
        return std::nullopt;
    }
}

// Integers may arrive written as integral floating-point numbers (7.0).
std::optional<int64_t> valueAsInteger(const std::string& raw)
{
    const auto v = parseValue(raw);
    return v ? base::integerValue(*v) : std::nullopt;
}

std::optional<bool> valueAsBool(const std::string& raw)
{
    // Only a JSON true or false counts; a quoted "true" or the number 1 gives nullopt.
    const auto v = parseValue(raw);
    if (!v || !v->is_boolean())
        return std::nullopt;
    return v->get<bool>();
}

// The raw text is JSON, so a string must still carry its quotes: "auto" with quotes yields auto,
// while the bare word fails to parse and yields nullopt.
std::optional<std::string> valueAsText(const std::string& raw)
{
    const auto v = parseValue(raw);
    if (!v || !v->is_string())
        return std::nullopt;
    return v->get<std::string>();
}

// Index of the first pinned entry denoting the same app, or -1.
int pinnedIndex(const config::Preferences& p, const config::App& app)
{
    // Two entries count as the same app when config::Key gives equal text for both, whatever else
    // differs between them.
    const std::string key = config::Key(app);
    for (size_t i = 0; i < p.Pinned.size(); ++i) {
        if (config::Key(p.Pinned[i]) == key)
            return static_cast<int>(i);
    }
    return -1;
}

// Tidies a path as text alone, without looking at the disk or following links:
// "/opt/app/bin/../Resources/" becomes "/opt/app/Resources". A lone "/" is kept.
std::string cleaned(const std::string& path)
{
    std::string text = std::filesystem::path(path).lexically_normal().string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

// Registering a program that runs from a temporary or removable place would point the login item
// at a path that is gone by the next login; anywhere else it was installed or built is fine.
bool transientLocation(const std::string& executable)
{
    const std::string path = cleaned(executable);
    // The kernel marks an executable replaced or removed since it started.
    if (path.ends_with(" (deleted)"))
        return true;
    std::vector<std::string> roots = {"/tmp", "/var/tmp", "/dev/shm", "/run/user", "/media", "/run/media", "/mnt"};
    if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp == '/')
        roots.push_back(cleaned(tmp));
    // The added slash limits the match to whole path components: "/tmp" covers "/tmp/app" but not
    // "/tmpfiles/app".
    for (const std::string& root : roots)
        if (path == root || path.starts_with(root + "/"))
            return true;
    // An empty or relative path does not name a fixed place, so it counts as transient too.
    return path.empty() || path.front() != '/';
}

} // namespace

// Applies the change to a copy, saves the copy, and only then makes it the current record. When
// saving fails, prefs stays as it was. An error can also come back after a successful save, so a
// failed result does not prove that the change was dropped.
base::Result<> Desktop::mutate(const std::function<void(config::Preferences&)>& change)
{
    // A copy through the file form shares nothing with the current record.
    config::Preferences copy;
    try {
        // A failed decode may have filled the copy in part; assigning prefs replaces all of it.
        if (!config::decodePreferences(json::parse(config::encode(prefs, -1)), copy))
            copy = prefs;
    } catch (const json::exception&) {
        copy = prefs;
    }
    // The callback cannot cancel: if it leaves the copy as it is, the copy is still saved and
    // synced.
    change(copy);
    if (auto saved = config::Save(configPath, copy); !saved) {
        failure = base::translated(QT_TRANSLATE_NOOP("Tolvane", "保存失败：")) + saved.error().description;
        refresh();
        return saved;
    }
    // The old failure is cleared before syncNative, because the test after it takes any text in
    // failure as coming from this sync.
    prefs = std::move(copy);
    failure.clear();
    syncNative();
    // Saved, but the library refused it or reports a Dock error: no success notice beside that.
    if (!failure.empty())
        return base::fail(failure);
    return {};
}

// Runs one load at a time. The flag set here is cleared when the background task reports back, and
// requests made in between are dropped.
void Desktop::loadInstalled()
{
    if (loading)
        return;
    loading = true;
    // The library answers from its catalog on the main thread; null means it is still reading
    // the folders, and this task asks again until the list is there.
    auto read = std::make_shared<base::Result<std::vector<config::App>>>();
    // Both functions share the result through the pointer: the first fills it in the background,
    // the second moves the list into the member.
    shell().runInBackground(
        [this, read] {
            std::vector<config::App> apps;
            auto data = call("installed");
            // An error or a list ends the loop early. If the answer is still null after the last
            // try, decodeApps turns it into an empty list, and a later "loadInstalled" event then
            // asks again.
            for (int tries = 0; data && data->is_null() && tries < installedTries; ++tries) {
                std::this_thread::sleep_for(installedRetry);
                data = call("installed");
            }
            const base::Result<> decoded = data ? decodeApps(*data, apps, "installed") : std::unexpected(data.error());
            *read =
                decoded ? base::Result<std::vector<config::App>>(std::move(apps)) : std::unexpected(decoded.error());
        },
        [this, read](const base::Result<>& ran) {
            loading = false;
            // The task's own outcome is tested first, because the shared result starts as a
            // successful empty list and would otherwise hide a task that failed before filling it.
            // Either failure leaves the previous list in place.
            if (!ran) {
                failure = ran.error().description;
            } else if (!*read) {
                failure = read->error().description;
            } else {
                installed = std::move(**read);
            }
            refresh();
        });
}

void Desktop::togglePin(const config::App& app)
{
    // The index is looked up in the copy being changed, so it fits the list it erases from.
    mutate([&](config::Preferences& p) {
        if (const int i = pinnedIndex(p, app); i >= 0) {
            p.Pinned.erase(p.Pinned.begin() + i);
        } else {
            p.Pinned = config::Merge(p.Pinned, {app}).first;
        }
    });
}

void Desktop::move(int index, int delta)
{
    mutate([&](config::Preferences& p) {
        const int64_t size = static_cast<int64_t>(p.Pinned.size());
        // Widened to 64 bits so that the sum cannot overflow. With three entries, index 2 and
        // delta 1 give target 3, which is out of range, and the order stays.
        const int64_t target = int64_t {index} + delta;
        if (index < 0 || index >= size || target < 0 || target >= size)
            return;
        std::swap(p.Pinned[static_cast<size_t>(index)], p.Pinned[static_cast<size_t>(target)]);
    });
}

// Returns false only for a kind it does not know. Events with unusable values and actions that
// failed still count as handled; failures are reported through the failure text.
bool Desktop::handleReaction(const NativeEvent& e)
{
    const std::string& kind = e.Kind;
    if (kind == "pin") {
        togglePin(e.App);
    } else if (kind == "move") {
        const auto delta = valueAsInteger(e.Value);
        if (!delta || (*delta != -1 && *delta != 1))
            return true;
        // An app that is not pinned has no position, so the event is ignored.
        if (const int i = pinnedIndex(prefs, e.App); i >= 0)
            move(i, static_cast<int>(*delta));
    } else if (kind == "quit") {
        quit();
    } else if (kind == "error") {
        failure = e.Message;
        show();
    } else if (kind == "login") {
        const auto enable = valueAsBool(e.Value);
        if (!enable)
            return true;
        // Only switching on needs a lasting path. Switching off skips these checks, so the login
        // item can be removed from wherever the program runs.
        if (*enable) {
            const auto exe = shell().executablePath();
            if (!exe) {
                failure = exe.error().description;
                return true;
            }
            if (transientLocation(*exe)) {
                failure = base::translated(QT_TRANSLATE_NOOP(
                    "Tolvane",
                    "砚舟正从临时或可移除的位置运行，下次登录时可能已不存在。请先放到固定位置，再启用自启。"));
                return true;
            }
        }
        if (auto set = shell().setOpenAtLogin(*enable); !set)
            failure = set.error().description;
    } else if (kind == "launch") {
        if (auto launched = call("launch", config::toJson(e.App)); !launched)
            failure = launched.error().description;
    } else if (kind == "policy") {
        const auto policy = valueAsText(e.Value);
        if (!policy || (*policy != "auto" && *policy != "always" && *policy != "running"))
            return true;
        mutate([&](config::Preferences& p) {
            if (const int i = pinnedIndex(p, e.App); i >= 0)
                p.Pinned[static_cast<size_t>(i)].Policy = *policy;
        });
    } else if (kind == "recovery") {
        if (const auto exe = shell().executablePath()) {
            // For "/opt/app/bin/tabulo" this gives "/opt/app/Resources/RECOVERY.md" once cleaned
            // has resolved the "..".
            const auto doc = std::filesystem::path(*exe).parent_path() / ".." / "Resources" / "RECOVERY.md";
            (void)shell().openPath(cleaned(doc.string()));
        }
    } else if (kind == "relaunch") {
        relaunch();
    } else if (kind == "settings") {
        show();
    } else if (kind == "undoImport") {
        // The notice appears only if the restored list was saved and the sync left no failure.
        if (mutate([](config::Preferences& p) { config::UndoImport(p); }))
            message = base::translated(QT_TRANSLATE_NOOP("Tolvane", "已恢复导入前的固定列表。"));
    } else if (kind == "permission") {
        call("permission", json {{"prompt", true}});
        shell().openExternal(accessibilitySettingsLink);
    } else if (kind == "preference") {
        // This key and the shortcut carry a number and a text, so they must return before the
        // Boolean reading below, which would reject them. Counts from 2 to 12 are accepted, both
        // ends included; others are ignored without a message.
        if (e.Key == "maxIcons") {
            const auto count = valueAsInteger(e.Value);
            if (!count || *count < 2 || *count > 12)
                return true;
            mutate([&](config::Preferences& p) { p.MaxIcons = *count; });
            return true;
        }
        if (e.Key == "stripShortcut") {
            if (const auto text = valueAsText(e.Value))
                (void)changeStripShortcut(*text);
            return true;
        }
        const auto on = valueAsBool(e.Value);
        if (!on)
            return true;
        mutate([&](config::Preferences& p) {
            if (e.Key == "centered")
                p.Centered = *on;
            if (e.Key == "showRunning")
                p.ShowRunning = *on;
            if (e.Key == "autoDedup")
                p.AutoDedup = *on;
        });
    } else if (kind == "screenRetry") {
        call("screenRetry");
    } else if (kind == "hideSettings") {
        call("settingsHide");
    } else if (kind == "screenResult") {
        message = e.Message;
    } else if (kind == "loadInstalled") {
        // A list that is already filled is not read again.
        if (!installed || installed->empty())
            loadInstalled();
    } else if (kind == "dismissMessage") {
        failure.clear();
        message.clear();
    } else if (kind == "screenPermission") {
        call("screenPermission");
    } else if (kind == "accessibilityRetry") {
        bool trusted = false;
        auto data = call("permission", json {{"prompt", false}});
        // Collects a failed call and a wrongly typed answer in one result, so that both are
        // reported in the same place. A missing or null "trusted" is no error and counts as false.
        base::Result<> read = data ? base::Result<>() : std::unexpected(data.error());
        if (data) {
            if (const json* v = config::findKey(*data, "trusted"); v && !v->is_null()) {
                if (v->is_boolean())
                    trusted = v->get<bool>();
                else
                    read = base::fail(config::wrongType("permission.trusted",
                                                        base::translated(QT_TRANSLATE_NOOP("Tolvane", "布尔值")), *v));
            }
        }
        if (!read) {
            failure = read.error().description;
        } else {
            // Here the system tray stands in for the Accessibility permission: it is found, not granted.
            message = trusted ? base::translated(QT_TRANSLATE_NOOP("Tolvane", "已找到系统托盘，可识别应用的托盘图标。"))
                              : base::translated(QT_TRANSLATE_NOOP(
                                  "Tolvane", "仍未找到系统托盘或 StatusNotifier 宿主；启动带托盘的面板后再检测。"));
        }
        // The snapshot is read again whether the check succeeded or not.
        readSnapshot();
    } else {
        return false;
    }
    return true;
}

} // namespace host
