// The desktop application shell realised with Qt Widgets and X11.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QKeyCombination>
#include <QObject>

#include "host/shell/shell.h"

class QApplication;
class QMenuBar;
class QSocketNotifier;

namespace host {

class Autostart;
class BusNameWatch;
class GlobalShortcut;
class MainQueue;
class SingleInstance;

struct ShellHandlers {
    std::function<void()> ready;
    std::function<void(const std::vector<std::string>& args, const std::string& cwd)> secondInstance;
    std::function<void(bool hasVisibleWindows)> activate;
    std::function<void()> beforeQuit;
    std::function<void()> willQuit;
};

class QtShell : public QObject, public Shell {
    Q_OBJECT
public:
    // Creates the application object; there is one per process.
    QtShell(int& argc, char** argv);
    ~QtShell() override;

    void setApplicationName(const std::string& name);
    // "accessory": no taskbar entry of its own, and closing the last window does not quit.
    void setActivationPolicy(const std::string& policy);
    // Per-user lock. True when this process holds it, false when another instance runs (it has
    // then received `args` and `cwd`); fails when no safe folder for the lock could be had.
    base::Result<bool> requestSingleInstanceLock(const std::vector<std::string>& args, const std::string& cwd);
    void setHandlers(ShellHandlers handlers);
    // Runs the main loop with the quit sequence; fails when the loop ended abnormally.
    base::Result<> run();

    // Shell.
    std::string sessionNotice() override;
    std::optional<int> showMessageBox(const MessageDialog& dialog) override;
    void setApplicationMenu(const std::vector<MenuItem>& menu) override;
    bool registerGlobalShortcut(const std::string& accelerator, std::function<void()> action) override;
    void unregisterGlobalShortcut(const std::string& accelerator) override;
    bool globalKeysGrabbable() override;
    bool openAtLogin() override;
    base::Result<> setOpenAtLogin(bool enabled) override;
    base::Result<> openPath(const std::string& path) override;
    void openExternal(const std::string& url) override;
    void requestQuit() override;
    bool runOnMainAndWait(const std::function<void()>& work) override;
    void runInBackground(std::function<void()> task, std::function<void(const base::Result<>&)> done) override;
    std::unique_ptr<Ticker> startTicker(int periodMs, std::function<void()> tick) override;
    base::Result<std::string> executablePath() override;
    base::Result<> startDetached(const std::string& program, const std::vector<std::string>& args) override;
    long processId() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void quitSequence();
    void onApplicationStateChanged(Qt::ApplicationState state);
    void installSignalHandlers();
    void joinBackground();
    void buildMenuBar();
    bool hasVisibleWindows() const;

    std::unique_ptr<QApplication> app_;
    std::unique_ptr<MainQueue> mainQueue_;
    std::vector<std::unique_ptr<GlobalShortcut>> globalShortcuts_;
    SingleInstance* singleInstance_ = nullptr;
    QMenuBar* menuBar_ = nullptr;
    std::vector<MenuItem> menu_;
    // Whether the desktop offers a global menu, the only place a parentless menu bar shows.
    BusNameWatch* globalMenu_ = nullptr;
    QSocketNotifier* signalNotifier_ = nullptr;
    std::vector<std::pair<QKeyCombination, std::function<void()>>> accelerators_;
    // One owned thread runs the background tasks in order.
    struct Background;
    std::shared_ptr<Background> background_;
    ShellHandlers handlers_;
    bool quitting_ = false;
    bool readyDone_ = false;
    bool wasActive_ = false;
    bool onlyX11Programs_ = false;
};

} // namespace host
