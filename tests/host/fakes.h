// Fakes of the host's seams: a scripted desktop shell and a scripted native library.
#pragma once

#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/json_text.h"
#include "host/desktop.h"
#include "host/shell/shell.h"

namespace fakes {

// Records everything the host asks of the shell; dialogs are answered from a queue of button
// indices (0, the cancel button, once the queue is empty).
class FakeShell : public host::Shell {
public:
    // Dialogs
    std::vector<host::MessageDialog> dialogs;
    std::deque<std::optional<int>> answers;
    std::function<void()> whileDialogOpen; // runs inside each dialog, as its own loop would
    // Menu and shortcut
    std::vector<host::MenuItem> menu;
    int menuInstalls = 0;
    bool refuseShortcut = false;
    bool grabbable = true; // false: a Wayland session
    std::set<std::string> refusedShortcuts; // only these are refused
    std::vector<std::string> released;
    std::vector<std::string> shortcuts;
    std::function<void()> shortcutAction; // the first registered
    std::map<std::string, std::function<void()>> shortcutActions;
    // Open at login
    bool login = false;
    std::string loginError; // non-empty: setOpenAtLogin fails with it
    std::vector<bool> loginRequests;
    // Files and links
    std::vector<std::string> openedPaths;
    std::string openPathError;
    std::vector<std::string> openedLinks;
    // Lifecycle
    int quitRequests = 0;
    bool mainLoopGone = false; // runOnMainAndWait refuses work, as after the loop stopped
    bool queueBackground = false; // background tasks wait for drain() instead of running inline
    std::deque<std::function<void()>> background;
    // The one ticker: its period, and whether it still runs.
    int tickerPeriod = 0;
    std::shared_ptr<bool> tickerRunning = std::make_shared<bool>(false);
    std::function<void()> tickerTick;
    std::string exePath = "/Applications/Tolvane.app/Contents/MacOS/tabulo";
    std::string exeError; // non-empty: executablePath fails with it
    std::vector<std::pair<std::string, std::vector<std::string>>> started;
    std::string startError;
    long pid = 4242;

    bool globalKeysGrabbable() override { return grabbable; }
    std::optional<int> showMessageBox(const host::MessageDialog& dialog) override
    {
        dialogs.push_back(dialog);
        if (whileDialogOpen)
            whileDialogOpen();
        if (answers.empty())
            return 0;
        const auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void setApplicationMenu(const std::vector<host::MenuItem>& items) override
    {
        menu = items;
        ++menuInstalls;
    }
    bool registerGlobalShortcut(const std::string& accelerator, std::function<void()> action) override
    {
        shortcuts.push_back(accelerator);
        if (refuseShortcut || refusedShortcuts.contains(accelerator))
            return false;
        if (!shortcutAction)
            shortcutAction = action;
        shortcutActions[accelerator] = std::move(action);
        return true;
    }
    void unregisterGlobalShortcut(const std::string& accelerator) override
    {
        released.push_back(accelerator);
        shortcutActions.erase(accelerator);
    }
    bool openAtLogin() override { return login; }
    std::string notice;
    std::string sessionNotice() override { return notice; }
    base::Result<> setOpenAtLogin(bool enabled) override
    {
        loginRequests.push_back(enabled);
        if (!loginError.empty())
            return base::fail(loginError);
        login = enabled;
        return {};
    }
    base::Result<> openPath(const std::string& path) override
    {
        openedPaths.push_back(path);
        if (!openPathError.empty())
            return base::fail(openPathError);
        return {};
    }
    void openExternal(const std::string& url) override { openedLinks.push_back(url); }
    void requestQuit() override { ++quitRequests; }
    bool runOnMainAndWait(const std::function<void()>& work) override
    {
        if (mainLoopGone)
            return false;
        work();
        return true;
    }
    void runInBackground(std::function<void()> task, std::function<void(const base::Result<>&)> done) override
    {
        // As the shell does it: a throwing task hands its error to its completion.
        auto run = [task = std::move(task), done = std::move(done)] {
            base::Result<> ran;
            try {
                task();
            } catch (const std::exception& error) {
                ran = base::fail(error.what());
            }
            if (done)
                done(ran);
        };
        if (queueBackground) {
            background.push_back(std::move(run));
        } else {
            run();
        }
    }
    std::unique_ptr<host::Ticker> startTicker(int periodMs, std::function<void()> tick) override
    {
        struct Handle : host::Ticker {
            std::shared_ptr<bool> running;
            ~Handle() override { *running = false; }
        };
        tickerPeriod = periodMs;
        tickerTick = std::move(tick);
        *tickerRunning = true;
        auto handle = std::make_unique<Handle>();
        handle->running = tickerRunning;
        return handle;
    }
    // The ticker falls due once; nothing happens once it was stopped.
    void tick()
    {
        if (*tickerRunning && tickerTick)
            tickerTick();
    }
    // Runs the queued background tasks, including any they queue in turn.
    void drain()
    {
        while (!background.empty()) {
            auto task = std::move(background.front());
            background.pop_front();
            task();
        }
    }
    base::Result<std::string> executablePath() override
    {
        if (!exeError.empty())
            return base::fail(exeError);
        return exePath;
    }
    base::Result<> startDetached(const std::string& program, const std::vector<std::string>& args) override
    {
        started.emplace_back(program, args);
        if (!startError.empty())
            return base::fail(startError);
        return {};
    }
    long processId() override { return pid; }
};

// A scripted native library, usable wherever a host::Invoke is expected. Copies share their
// record, so a test keeps one and hands a copy to the desktop record.
class FakeNative {
public:
    struct Call {
        std::string command;
        nlohmann::json args;
        std::string text; // the arguments as the host writes them on the wire
    };
    struct Answer {
        std::optional<std::string> error;
        nlohmann::json data = nlohmann::json::object();
    };

    // Queues the next answer to `command`; unscripted commands succeed with {}.
    void answer(const std::string& command, nlohmann::json data)
    {
        state_->script[command].push_back({std::nullopt, std::move(data)});
    }
    void fail(const std::string& command, std::string error)
    {
        state_->script[command].push_back({std::move(error), {}});
    }

    const std::vector<Call>& calls() const { return state_->calls; }
    std::vector<std::string> commands() const
    {
        std::vector<std::string> names;
        for (const auto& c : state_->calls)
            names.push_back(c.command);
        return names;
    }
    int count(const std::string& command) const
    {
        int n = 0;
        for (const auto& c : state_->calls)
            n += c.command == command;
        return n;
    }
    // Arguments of the last call of `command`; null when it was never sent.
    nlohmann::json lastArgs(const std::string& command) const
    {
        for (auto it = state_->calls.rbegin(); it != state_->calls.rend(); ++it) {
            if (it->command == command)
                return it->args;
        }
        return nullptr;
    }
    void clear() { state_->calls.clear(); }

    // The wire text of the last call's arguments; empty when it was never sent.
    std::string lastText(const std::string& command) const
    {
        for (auto it = state_->calls.rbegin(); it != state_->calls.rend(); ++it) {
            if (it->command == command)
                return it->text;
        }
        return {};
    }

    base::Result<nlohmann::json> operator()(const std::string& command, const nlohmann::ordered_json& args) const
    {
        state_->calls.push_back({command, nlohmann::json(args), config::hostDumpOrdered(args)});
        Answer a;
        auto& queue = state_->script[command];
        if (!queue.empty()) {
            a = std::move(queue.front());
            queue.pop_front();
        }
        if (a.error)
            return base::fail(*a.error);
        return std::move(a.data);
    }

private:
    struct State {
        std::vector<Call> calls;
        std::map<std::string, std::deque<Answer>> script;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace fakes
