// Running applications read from the X11 display: client windows, their processes and desktop entries.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QTimer>

#include "native/platform/desktop_index.h"
#include "native/platform/workspace.h"
#include "native/platform/x11/x11_window_reader.h"

class QSocketNotifier;

namespace tabulo {

class WakeWatcher;
class Worker;

// Composes the server reader, the desktop-entry index, the launcher and the icon lookup; groups
// windows into applications and announces what changed between two readings.
class X11Workspace final : public QObject, public Workspace {
    Q_OBJECT
public:
    // `display` null means $DISPLAY; without a display the list stays empty.
    // With a worker the installed applications' index is reloaded there; without one, in place.
    explicit X11Workspace(const char* display = nullptr, Worker* worker = nullptr);
    ~X11Workspace() override;

    bool connected() const;

    std::vector<RunningApp> runningApplications() override;
    int32_t activeProcess() override;
    void setObserver(std::function<void(WorkspaceEvent)> observer) override;
    std::string pathForIdentifier(const std::string& identifier) override;
    void openApplication(const std::string& path, std::function<void(const std::string&)> done) override;
    QIcon iconForFile(const std::string& path) override;
    void selectFile(const std::string& path) override;

    // The client windows, bottom to top, as the last read found them.
    std::vector<ClientWindow> clientWindows();
    // Asks the window manager (or, without one, the server) to bring the process's top window forward.
    bool activate(int32_t pid);

private:
    void drainEvents();
    void scheduleRescan();
    void rescan(bool notify);
    std::vector<RunningApp> group(const std::vector<ClientWindow>& windows);
    void announce(bool notify);
    const DesktopIndex& index();
    RunningApp describe(int32_t pid, const ClientWindow& first);

    X11WindowReader reader_;
    QSocketNotifier* notifier_ = nullptr;
    QTimer batch_;
    std::function<void(WorkspaceEvent)> observer_;
    std::unique_ptr<WakeWatcher> wake_;

    bool dirty_ = true;
    std::vector<ClientWindow> windows_;
    std::vector<RunningApp> apps_;
    std::map<int32_t, bool> hiddenByPid_;
    int32_t active_ = 0;
    uint32_t desktop_ = 0;
    std::optional<WorkspaceSnapshot> announced_;
    std::map<int32_t, uint64_t> firstSeen_;
    uint64_t sequence_ = 0;
    std::map<int32_t, RunningApp> identities_;
    std::optional<DesktopIndex> index_;
    int64_t indexLoadedAt_ = 0;
    Worker* worker_ = nullptr;
    bool indexLoading_ = false;
};

} // namespace tabulo
