// The installed-application list kept current on the worker, so answering rarely walks the folders.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include <nlohmann/json.hpp>

namespace tabulo {
class FolderWatch;
class Scheduler;
class ScheduledJob;
class Worker;
} // namespace tabulo

namespace tabulo::dock {

class InstalledCatalog {
public:
    // The installed list beneath `roots`, telling `dependsOn` of each folder or file it reads
    // before reading it. Runs on the worker or, when the kept list may be stale, on the main thread.
    using Scan = std::function<nlohmann::json(const std::vector<std::string>& roots,
                                              const std::function<void(const std::string&)>& dependsOn)>;

    struct Services {
        Scan scan;
        // The folders to scan, as the environment names them now; main thread, cheap.
        std::function<std::vector<std::string>()> roots;
        // Null: nothing can be known to be current, and every answer walks.
        std::shared_ptr<FolderWatch> watch;
        // Null: no walk ahead of the command.
        std::shared_ptr<Worker> worker;
        Scheduler* scheduler = nullptr;
    };

    explicit InstalledCatalog(Services services);
    ~InstalledCatalog();
    InstalledCatalog(const InstalledCatalog&) = delete;
    InstalledCatalog& operator=(const InstalledCatalog&) = delete;

    // What a fresh walk gives now: the kept list when nothing it depends on changed since its
    // walk began, otherwise a walk here and now (which is kept in turn).
    nlohmann::json answer();
    // From now on the list is walked on the worker: first after `delay` seconds (so start-up
    // stays light), then shortly after each change in the folders. Later calls change nothing.
    void keepCurrent(double delay);

    // The kept list would answer without a walk.
    bool current();

private:
    struct RootIdentity {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        bool operator==(const RootIdentity&) const = default;
    };
    struct Kept {
        nlohmann::json apps;
        std::vector<std::string> roots;
        std::vector<RootIdentity> identities;
        std::string searchPath;
        // The watch's count when the walk began; any later change makes the list stale.
        uint64_t changes = 0;
        // Every folder the walk depended on is watched.
        bool watched = false;
    };
    struct Walk;

    Walk beginWalk();
    void keep(Kept kept);
    void walkAhead();
    void changed();
    static std::vector<RootIdentity> identify(const std::vector<std::string>& roots);

    Services services_;
    std::optional<Kept> kept_;
    bool keeping_ = false;
    bool walking_ = false;
    bool walkAgain_ = false;
    std::unique_ptr<ScheduledJob> pending_;
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

// This machine's catalog: the XDG application folders, watched with inotify, walked on `worker`.
std::unique_ptr<InstalledCatalog> systemInstalledCatalog(std::shared_ptr<Worker> worker, Scheduler* scheduler);

} // namespace tabulo::dock
