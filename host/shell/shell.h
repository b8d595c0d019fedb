// The desktop application shell as the host sees it; realised with Qt and X11 in qt_shell.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace host {

struct MessageDialog {
    std::string type; // "warning", "error", "info"
    std::string title;
    std::string message;
    std::string detail;
    std::vector<std::string> buttons; // empty: the shell's single default button
    int defaultId = 0;
    int cancelId = 0;
};

struct MenuItem {
    std::string label;
    std::string accelerator; // e.g. "CommandOrControl+,"
    std::function<void()> action;
    bool separator = false;
    std::string role; // "editMenu"
    std::vector<MenuItem> submenu;
};

// A periodic ticker on the main thread; destroying it stops it.
class Ticker {
public:
    virtual ~Ticker() = default;
};

class Shell {
public:
    virtual ~Shell() = default;

    // The chosen button index, or nullopt when the dialog could not be shown.
    virtual std::optional<int> showMessageBox(const MessageDialog& dialog) = 0;
    // What the desktop session withholds from the strip, for the settings window; empty when nothing.
    virtual std::string sessionNotice() { return {}; }
    virtual void setApplicationMenu(const std::vector<MenuItem>& menu) = 0;
    // False when the shortcut could not be registered.
    virtual bool registerGlobalShortcut(const std::string& accelerator, std::function<void()> action) = 0;
    // Releases a registered shortcut; one not registered is ignored.
    virtual void unregisterGlobalShortcut(const std::string& accelerator) = 0;
    // False where no program may grab a key for itself (a Wayland compositor): a refused shortcut
    // is then no failure to report, the settings window says what to bind instead.
    virtual bool globalKeysGrabbable() { return true; }
    virtual bool openAtLogin() = 0;
    virtual base::Result<> setOpenAtLogin(bool enabled) = 0;
    // Opens a file with its default application.
    virtual base::Result<> openPath(const std::string& path) = 0;
    // Opens a link; a link without a handler here quietly opens nothing.
    virtual void openExternal(const std::string& url) = 0;
    // Queued to the main loop; before-quit and will-quit follow.
    virtual void requestQuit() = 0;
    // Runs `work` on the main thread and waits; false (not run) once the loop accepts no more work.
    virtual bool runOnMainAndWait(const std::function<void()>& work) = 0;
    // Queues `task` on the shell's one background thread (tasks run in order); `done` then runs on
    // the main thread with success, or with the task's error when it threw, so that whatever waits
    // for the task is released either way. Neither runs once the main loop has stopped.
    virtual void runInBackground(std::function<void()> task, std::function<void(const base::Result<>&)> done) = 0;
    // Calls `tick` on the main thread every `periodMs`; a tick that falls due while the main
    // thread is busy is dropped, not queued.
    virtual std::unique_ptr<Ticker> startTicker(int periodMs, std::function<void()> tick) = 0;
    // Absolute path of the running executable.
    virtual base::Result<std::string> executablePath() = 0;
    // Starts a detached process.
    virtual base::Result<> startDetached(const std::string& program, const std::vector<std::string>& args) = 0;
    virtual long processId() = 0;
};

} // namespace host
