// The desktop from any reader of client windows: windows matched to desktop entries, grouped into applications.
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

// Starts the application at a path with files handed to it: this desktop's launcher.
using ApplicationLauncher =
    std::function<base::Result<>(const std::string& path, const std::vector<std::string>& files)>;

// Composes a window reader (X11's, a Wayland compositor's), the catalog of applications, the
// launcher and the icon lookup; groups windows into applications and publishes the desktop as one
// value per batch of changes, with the notifications that lead to it.
class DesktopWorkspace : public QObject, public Workspace {
    Q_OBJECT
public:
    // With a worker the installed applications and new windows' processes are read there;
    // without one, in place. `catalog` null: a catalog of its own (tests, tools).
    DesktopWorkspace(std::unique_ptr<ClientWindows> reader, Worker* worker, ApplicationLauncher launch,
                     std::shared_ptr<AppCatalog> catalog = nullptr);
    ~DesktopWorkspace() override;

    bool connected() const;

    DesktopValue state() override;
    void setObserver(std::function<void(const DesktopChange&)> observer) override;
    void followTitles(bool on) override;
    void flush() override;
    bool takesFiles(const std::string& path) override;
    std::string pathForIdentifier(const std::string& identifier) override;
    void whenApplicationsKnown(std::function<void()> ready) override;
    void openApplication(const std::string& path, std::function<void(base::Result<>)> done) override;
    void startApplication(const std::string& path, const std::vector<std::string>& files,
                          std::function<void(base::Result<>)> done) override;
    QIcon iconForFile(const std::string& path) override;
    void selectFile(const std::string& path) override;

    // The shown client windows, bottom to top, with titles read now.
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
        MatchedBy by = MatchedBy::None;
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
    void publish(bool notify, const std::vector<ClientWindow>& windows);
    DesktopValue value(const std::vector<ClientWindow>& windows) const;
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
    std::function<void(const DesktopChange&)> observer_;
    ApplicationLauncher launch_;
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
    DesktopValue published_;
    uint64_t catalogGeneration_ = 0;
    bool read_ = false; // the first reading was made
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
};

} // namespace tabulo
