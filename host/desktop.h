// The host's single controller record: preferences, the last native state, banner texts and
// every reaction to native events.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "config/preferences.h"
#include "host/shell/shell.h"

namespace host {

// One exchange with the native library: the response's "data" (null when it has none) or the
// error. Empty while the library is not loaded. Records in the arguments keep their members'
// order on the wire.
using Invoke =
    std::function<base::Result<nlohmann::json>(const std::string& command, const nlohmann::ordered_json& args)>;

struct Snapshot {
    bool Trusted = false;
    std::optional<std::vector<config::App>> Visible;
    std::optional<std::vector<std::string>> Hidden;
    std::optional<std::vector<config::App>> Running;
    std::optional<std::map<std::string, std::string>> Detections;
    double Width = 0;
    bool ScreenCapture = false;
    std::string DockStatus;
    std::string DockError;
    bool SettingsVisible = false;
};

struct NativeEvent {
    std::string Kind;
    config::App App;
    std::string Message;
    std::string Key;
    std::string Value; // raw JSON text of "value"; empty when absent
};

// One-shot stop signal for the polling task.
class StopSignal {
public:
    // True only for the call that raised it.
    bool raise()
    {
        std::lock_guard lock(mutex_);
        if (raised_)
            return false;
        raised_ = true;
        cv_.notify_all();
        return true;
    }
    bool raised() const
    {
        std::lock_guard lock(mutex_);
        return raised_;
    }
    // Waits up to `ms`; true when raised.
    bool waitFor(int ms) const
    {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return raised_; });
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable cv_;
    bool raised_ = false;
};

class Desktop {
public:
    Desktop(Shell& shell, std::string configPath, std::string qaDir);

    // Fields of the record, in declaration order.
    Invoke native;
    // The library's answer to a command without arguments, read only when its text differs from
    // `lastText` (which it then becomes); nullopt: the same text again. Empty: the poll reads
    // every snapshot through `native`.
    std::function<base::Result<std::optional<nlohmann::json>>(const std::string& command, std::string& lastText)>
        nativeIfChanged;
    config::Preferences prefs;
    std::string configPath;
    Snapshot state;
    std::string message;
    std::string failure;
    std::optional<std::vector<config::App>> installed;
    bool loading = false;
    bool closing = false;
    StopSignal done;
    std::string qaDir;

    // Opens the native library once the shell is ready. Set by main; tests hand in a fake.
    std::function<base::Result<Invoke>()> loadNative;
    // The acceptance run, started as a second background task in acceptance-test mode;
    // empty: nothing is started.
    std::function<void(Desktop&)> acceptanceRun;

    // Lifecycle (startup and shell handlers).
    void ready(const std::vector<std::string>& args);
    // A later launch: "--all-apps" among its arguments opens the all-applications menu (where no
    // global key can be grabbed, the desktop's own key binding runs that launch); otherwise the
    // settings window opens.
    void secondInstance(const std::vector<std::string>& args = {});
    void activate(bool hasVisibleWindows);
    void beforeQuit();
    void willQuit();

    void show();
    void refresh();
    // One exchange with the library; fails with a clear text while it is not loaded.
    base::Result<nlohmann::json> call(const std::string& command, const nlohmann::ordered_json& args = nullptr);
    void syncNative();
    // One tick of the polling loop, which the ready handler starts on a 250 ms ticker of the
    // main thread and raising `done` ends.
    void poll();
    void handleEvent(const NativeEvent& e);
    void fatal(const std::string& err);
    bool confirm(const std::string& title, const std::string& detail, const std::string& button);
    void quit();
    void relaunch();

    // Preference changes and reactions. Fails when the save failed (then nothing changed) or
    // when pushing the saved record left a `failure`; `failure` says why either way.
    base::Result<> mutate(const std::function<void(config::Preferences&)>& change);
    void loadInstalled();
    void togglePin(const config::App& app);
    // Registers the strip's focus shortcut anew and saves it; a text that cannot serve, or a grab
    // the desktop refuses, leaves the old one and sets `failure`.
    base::Result<> changeStripShortcut(const std::string& accelerator);
    void move(int index, int delta);

    // Dock flows.
    void setDockHidden(bool hidden, bool ask);
    void toggleDock();
    void importDock();

    // The settings payload of settingsUpdate (keys ascending).
    nlohmann::ordered_json settingsPayload();
    // The application menu installed by the ready handler.
    std::vector<MenuItem> applicationMenu();
    bool qaMode() const { return !qaDir.empty(); }
    Shell& shell() { return shell_; }

private:
    bool handleReaction(const NativeEvent& e);
    bool handleDockReaction(const NativeEvent& e);
    // The snapshot read into `state` outside the poll; the poll's next one is then read again.
    void readSnapshot();

    Shell& shell_;
    std::unique_ptr<Ticker> pollTicker_;
    bool polling_ = false;
    std::string stripShortcut_; // registered; empty when the desktop refused it
    unsigned long pollSuccesses_ = 0;
    std::string polledSnapshot_; // the text of the snapshot the poll last read into `state`
};

// Host JSON decoding of the records (keys matched without regard to case; missing keys
// leave fields unchanged; null leaves a value unchanged and empties a list). A member of the
// wrong type is skipped and the first such error returned, naming its key; the rest still decoded.
base::Result<> decodeSnapshot(const nlohmann::json& data, Snapshot& into);
base::Result<> decodeEvents(const nlohmann::json& data, std::vector<NativeEvent>& into);
base::Result<> decodeApps(const nlohmann::json& data, std::vector<config::App>& into,
                          const std::string& field = "apps");
nlohmann::ordered_json encodeSnapshot(const Snapshot& s);
nlohmann::json encodeApps(const std::vector<config::App>& apps);

// The executable path without its last three components: the bundle folder.
std::string bundlePathOf(const std::string& executable);

} // namespace host
