// Running applications read from the X11 display: client windows grouped by the desktop entry they match.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <QObject>
#include <QTimer>

#include "native/platform/app_catalog.h"
#include "native/platform/client_windows.h"
#include "native/platform/workspace.h"

class QSocketNotifier;

namespace tabulo {

class WakeWatcher;
class Worker;

// Composes the window reader, the desktop-entry index, the launcher and the icon lookup; groups
// windows into applications and announces what changed between two readings.
class X11Workspace final : public QObject, public Workspace {
    Q_OBJECT
public:
    // `display` null means $DISPLAY; without a display the list stays empty.
    // With a worker the installed applications are read there; without one, in place. `catalog`
    // null: a catalog of its own (tests, tools).
    explicit X11Workspace(const char* display = nullptr, Worker* worker = nullptr,
                          std::shared_ptr<AppCatalog> catalog = nullptr);
    ~X11Workspace() override;

    bool connected() const;

    std::vector<RunningApp> runningApplications() override;
    int32_t activeProcess() override;
    void setObserver(std::function<void(WorkspaceEvent)> observer) override;
    std::optional<std::vector<uint32_t>> windowsOf(int32_t processIdentifier) override;
    std::vector<int32_t> processesOf(int32_t processIdentifier) override;
    bool wantsAttention(int32_t processIdentifier) override;
    bool takesFiles(const std::string& path) override;
    std::string pathForIdentifier(const std::string& identifier) override;
    void whenApplicationsKnown(std::function<void()> ready) override;
    void setApplicationsObserver(std::function<void()> changed) override;
    void openApplication(const std::string& path, std::function<void(base::Result<>)> done) override;
    void startApplication(const std::string& path, const std::vector<std::string>& files,
                          std::function<void(base::Result<>)> done) override;
    QIcon iconForFile(const std::string& path) override;
    void selectFile(const std::string& path) override;

    // The shown client windows, bottom to top, as the reader keeps them.
    std::vector<ClientWindow> clientWindows();
    // Brings the application's top window forward (through the window manager when one runs).
    bool activate(int32_t processIdentifier) override;

private:
    // What a window was matched to, for the identity it had then.
    struct Placement {
        uint64_t identityVersion = 0;
        uint64_t indexGeneration = 0; // 0: matched before the applications were known
        int32_t process = 0; // a process of this user on this machine; 0 for none
        std::string key;
        std::optional<size_t> entry;
    };
    struct Group {
        int32_t handle = 0;
        uint64_t firstSeen = 0;
    };

    void drainEvents();
    void drainIfWaiting();
    void scheduleRescan();
    void rescan(bool notify);
    bool place(const std::vector<ClientWindow>& windows);
    void group(const std::vector<ClientWindow>& windows);
    RunningApp describe(std::optional<size_t> entry, int32_t process, const ClientWindow& first);
    void announce(bool notify);
    void catalogChanged();
    struct CommandPid {
        std::vector<std::string> command;
        int32_t pid = 0; // 0: no single process of this user runs it
    };
    struct ProcessLookup {
        std::vector<int32_t> pids;
        std::vector<std::pair<uint32_t, std::vector<std::string>>> commands;
        std::vector<std::pair<uint32_t, CommandPid>> commandPids;
        std::vector<std::pair<int32_t, ProcessFacts>> facts;
    };
    void lookUp(ProcessLookup lookup);
    int32_t lookUpInPlace(const ClientWindow& w, int32_t pid);
    void finishLookUp();
    const ProcessFacts& facts(int32_t pid);

    std::unique_ptr<ClientWindows> reader_;
    QSocketNotifier* notifier_ = nullptr;
    QTimer batch_;
    std::function<void(WorkspaceEvent)> observer_;
    std::unique_ptr<WakeWatcher> wake_;
    std::string host_;

    bool dirty_ = true;
    bool regroup_ = true;
    std::unordered_map<uint32_t, Placement> placements_;
    std::unordered_map<int32_t, ProcessFacts> processes_;
    // Processes read before they had a command line, and how often; each is read again a few times.
    std::unordered_map<int32_t, int> unreadTries_;
    static constexpr int unreadRetries = 5;
    static constexpr int unreadRetryMs = 100;
    static constexpr uint64_t unsettled = ~uint64_t(0); // a placement to redo at the next rescan
    std::unordered_map<uint32_t, CommandPid> commandPids_; // windows known by WM_COMMAND alone
    Worker* worker_ = nullptr;
    bool lookingUp_ = false;
    bool lookUpAgain_ = false;
    std::map<std::string, Group> groups_;
    std::map<int32_t, std::vector<uint32_t>> windowsByApp_; // bottom to top
    std::map<int32_t, std::vector<int32_t>> processesByApp_; // ascending
    std::vector<RunningApp> apps_;
    std::map<int32_t, bool> hiddenByPid_;
    int32_t active_ = 0;
    uint32_t desktop_ = 0;
    std::optional<WorkspaceSnapshot> announced_;
    // Applications with a window asking for attention, and the windows that were activated while
    // asking: they count again only once they stop asking and ask anew.
    std::set<int32_t> attention_;
    std::set<int32_t> announcedAttention_;
    std::set<uint32_t> attentionSeen_;
    uint64_t sequence_ = 0;
    int32_t nextStandIn_ = 0;

    std::shared_ptr<AppCatalog> catalog_;
    int catalogObserver_ = 0;
    std::shared_ptr<const AppIndex> index_; // what the placements were matched against
    std::function<void()> applicationsObserver_;
};

} // namespace tabulo
