// Reactions to native events and the one path by which preferences change.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "config/json_text.h"
#include "config/preferences_json.h"
#include "host/desktop.h"

namespace host {

using nlohmann::json;

namespace {

constexpr const char* accessibilitySettingsLink =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";

constexpr const char* nativeMissing = "原生库尚未加载";

std::optional<std::string> callNative(const Invoke& native, const std::string& command, const json& args, json* out) {
    if (!native) return std::string(nativeMissing);
    return native(command, args, out);
}

// An event's raw "value" text; nullopt when absent, null or malformed, so that the event is ignored.
std::optional<json> parseValue(const std::string& raw) {
    if (raw.empty()) return std::nullopt;
    try {
        json v = json::parse(raw);
        if (v.is_null()) return std::nullopt;
        return v;
    } catch (const json::exception&) {
        return std::nullopt;
    }
}

// Integers may arrive written as integral floating-point numbers (7.0).
std::optional<int64_t> valueAsInteger(const std::string& raw) {
    const auto v = parseValue(raw);
    if (!v || !v->is_number()) return std::nullopt;
    if (v->is_number_integer() && !v->is_number_unsigned()) return v->get<int64_t>();
    if (v->is_number_unsigned()) {
        const auto u = v->get<uint64_t>();
        if (u > uint64_t(INT64_MAX)) return std::nullopt;
        return static_cast<int64_t>(u);
    }
    const double d = v->get<double>();
    if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 9.0e15) return std::nullopt;
    return static_cast<int64_t>(d);
}

std::optional<bool> valueAsBool(const std::string& raw) {
    const auto v = parseValue(raw);
    if (!v || !v->is_boolean()) return std::nullopt;
    return v->get<bool>();
}

std::optional<std::string> valueAsText(const std::string& raw) {
    const auto v = parseValue(raw);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

// Index of the first pinned entry denoting the same app, or -1.
int pinnedIndex(const config::Preferences& p, const config::App& app) {
    const std::string key = config::Key(app);
    for (size_t i = 0; i < p.Pinned.size(); ++i) {
        if (config::Key(p.Pinned[i]) == key) return static_cast<int>(i);
    }
    return -1;
}

std::string cleaned(const std::string& path) {
    std::string text = std::filesystem::path(path).lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

// Registering a bundle that still sits in Downloads or a disk image would point the login item
// at a path that disappears; only the two application folders are accepted.
bool placedInApplications(const std::string& bundle) {
    const std::string parent = cleaned(std::filesystem::path(cleaned(bundle)).parent_path().string());
    if (parent == "/Applications") return true;
    const char* home = std::getenv("HOME");
    return home && *home && parent == cleaned(std::string(home) + "/Applications");
}

} // namespace

void Desktop::mutate(const std::function<void(config::Preferences&)>& change) {
    // A copy through the file form shares nothing with the current record.
    config::Preferences copy;
    try {
        if (!config::decodePreferences(json::parse(config::Encode(prefs, -1)), copy).empty()) copy = prefs;
    } catch (const json::exception&) {
        copy = prefs;
    }
    change(copy);
    if (auto err = config::Save(configPath, copy); !err.empty()) {
        failure = "保存失败：" + err;
        refresh();
        return;
    }
    prefs = std::move(copy);
    failure.clear();
    syncNative();
}

void Desktop::loadInstalled() {
    if (loading) return;
    loading = true;
    // The scan itself runs on the main thread inside the exchange; this task only waits for it.
    shell().runInBackground([this] {
        std::vector<config::App> apps;
        std::optional<std::string> err;
        json data;
        err = callNative(native, "installed", nullptr, &data);
        if (!err) {
            if (auto decodeErr = decodeApps(data, apps); !decodeErr.empty()) err = decodeErr;
        }
        shell().runOnMainAndWait([&] {
            loading = false;
            if (err) {
                failure = *err;
            } else {
                installed = std::move(apps);
            }
            refresh();
        });
    });
}

void Desktop::togglePin(const config::App& app) {
    mutate([&](config::Preferences& p) {
        if (const int i = pinnedIndex(p, app); i >= 0) {
            p.Pinned.erase(p.Pinned.begin() + i);
        } else {
            p.Pinned = config::Merge(p.Pinned, {app}).first;
        }
    });
}

void Desktop::move(int index, int delta) {
    mutate([&](config::Preferences& p) {
        const int64_t size = static_cast<int64_t>(p.Pinned.size());
        const int64_t target = int64_t{index} + delta;
        if (index < 0 || index >= size || target < 0 || target >= size) return;
        std::swap(p.Pinned[static_cast<size_t>(index)], p.Pinned[static_cast<size_t>(target)]);
    });
}

bool Desktop::handleReaction(const NativeEvent& e) {
    const std::string& kind = e.Kind;
    if (kind == "pin") {
        togglePin(e.App);
    } else if (kind == "move") {
        const auto delta = valueAsInteger(e.Value);
        if (!delta || (*delta != -1 && *delta != 1)) return true;
        if (const int i = pinnedIndex(prefs, e.App); i >= 0) move(i, static_cast<int>(*delta));
    } else if (kind == "quit") {
        quit();
    } else if (kind == "error") {
        failure = e.Message;
        show();
    } else if (kind == "login") {
        const auto enable = valueAsBool(e.Value);
        if (!enable) return true;
        if (*enable) {
            std::string error;
            const std::string exe = shell().executablePath(&error);
            if (exe.empty()) {
                failure = error.empty() ? "无法确定程序位置" : error;
                return true;
            }
            if (!placedInApplications(bundlePathOf(exe))) {
                failure = "先将 Tolvane.app 放入应用程序目录，再启用自启，避免注册预览路径。";
                return true;
            }
        }
        if (auto err = shell().setOpenAtLogin(*enable); !err.empty()) failure = err;
    } else if (kind == "launch") {
        if (auto err = callNative(native, "launch", config::ToJson(e.App), nullptr)) failure = *err;
    } else if (kind == "policy") {
        const auto policy = valueAsText(e.Value);
        if (!policy || (*policy != "auto" && *policy != "always" && *policy != "running")) return true;
        mutate([&](config::Preferences& p) {
            if (const int i = pinnedIndex(p, e.App); i >= 0) p.Pinned[static_cast<size_t>(i)].Policy = *policy;
        });
    } else if (kind == "recovery") {
        std::string error;
        const std::string exe = shell().executablePath(&error);
        if (!exe.empty()) {
            const auto doc = std::filesystem::path(exe).parent_path() / ".." / "Resources" / "RECOVERY.md";
            shell().openPath(cleaned(doc.string()));
        }
    } else if (kind == "relaunch") {
        relaunch();
    } else if (kind == "settings") {
        show();
    } else if (kind == "undoImport") {
        mutate([](config::Preferences& p) { config::UndoImport(p); });
        if (failure.empty()) message = "已恢复导入前的固定列表。";
    } else if (kind == "permission") {
        callNative(native, "permission", json{{"prompt", true}}, nullptr);
        shell().openExternal(accessibilitySettingsLink);
    } else if (kind == "preference") {
        if (e.Key == "maxIcons") {
            const auto count = valueAsInteger(e.Value);
            if (!count || *count < 2 || *count > 12) return true;
            mutate([&](config::Preferences& p) { p.MaxIcons = *count; });
            return true;
        }
        const auto on = valueAsBool(e.Value);
        if (!on) return true;
        mutate([&](config::Preferences& p) {
            if (e.Key == "centered") p.Centered = *on;
            if (e.Key == "showRunning") p.ShowRunning = *on;
            if (e.Key == "autoDedup") p.AutoDedup = *on;
        });
    } else if (kind == "screenRetry") {
        callNative(native, "screenRetry", nullptr, nullptr);
    } else if (kind == "hideSettings") {
        callNative(native, "settingsHide", nullptr, nullptr);
    } else if (kind == "screenResult") {
        message = e.Message;
    } else if (kind == "loadInstalled") {
        if (!installed || installed->empty()) loadInstalled();
    } else if (kind == "dismissMessage") {
        failure.clear();
        message.clear();
    } else if (kind == "screenPermission") {
        callNative(native, "screenPermission", nullptr, nullptr);
    } else if (kind == "accessibilityRetry") {
        json data;
        bool trusted = false;
        auto err = callNative(native, "permission", json{{"prompt", false}}, &data);
        if (!err) {
            if (const json* v = config::findKey(data, "trusted"); v && !v->is_null()) {
                if (v->is_boolean()) {
                    trusted = v->get<bool>();
                } else {
                    err = "json: cannot unmarshal " + std::string(v->type_name()) + " into field trusted of type bool";
                }
            }
        }
        if (err) {
            failure = *err;
        } else {
            message = trusted ? "辅助功能权限已生效。"
                              : "辅助功能尚未对当前进程生效；系统开关已打开时，可重新打开砚舟后再检测。";
        }
        json snapshot;
        if (!callNative(native, "snapshot", nullptr, &snapshot)) decodeSnapshot(snapshot, state);
    } else {
        return false;
    }
    return true;
}

} // namespace host
