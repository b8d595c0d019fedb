// The installed applications: one index of desktop entries, read on the worker and kept current
// with inotify, serving window matching, lookups by identifier and path, and launching.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <QObject>
#include <QTimer>

#include "native/model/window_match.h"

namespace tabulo {

class FolderWatch;
class Worker;

// One reading of the application folders; never changes once made.
class AppIndex {
public:
    AppIndex(std::vector<DesktopEntryFacts> entries, uint64_t generation);

    const DesktopCatalog& matching() const { return matching_; }
    const std::vector<DesktopEntryFacts>& entries() const { return matching_.entries(); }
    // Counts the readings that changed something, from 1.
    uint64_t generation() const { return generation_; }
    // The entry registered under a desktop-file id, or at a path; null when none is.
    const DesktopEntryFacts* byId(const std::string& id) const;
    const DesktopEntryFacts* byPath(const std::string& path) const;

private:
    DesktopCatalog matching_;
    uint64_t generation_;
    std::unordered_map<std::string, size_t> byId_;
    std::unordered_map<std::string, size_t> byPath_;
};

class AppCatalog final : public QObject {
public:
    struct Reading {
        std::vector<DesktopEntryFacts> entries;
        std::vector<std::string> folders; // every folder the reading entered
    };
    // Reads the folders; runs on the worker.
    using Read = std::function<Reading(const std::vector<std::string>& folders)>;

    struct Services {
        // The application folders as the environment names them now; main thread, cheap.
        std::function<std::vector<std::string>()> folders;
        Read read;
        // Null: nothing tells of changes, and the first reading stays.
        std::shared_ptr<FolderWatch> watch;
        // Null: read in place (tests, tools).
        Worker* worker = nullptr;
        // After a change, so that an installation's many files make one reading.
        int settleMs = 300;
    };

    explicit AppCatalog(Services services);
    ~AppCatalog() override;

    // Null until the first reading is in: nothing answers from an index not yet read.
    std::shared_ptr<const AppIndex> index() const { return index_; }
    // Runs `ready` on the main thread once the first reading is in (now, when it is).
    void whenLoaded(std::function<void()> ready);
    // Called on the main thread after a reading that changed the entries, the first one included.
    void setObserver(std::function<void()> changed) { observer_ = std::move(changed); }

private:
    void load();
    void loaded(Reading reading);
    void changed();

    Services services_;
    std::shared_ptr<const AppIndex> index_;
    std::vector<std::function<void()>> waiting_;
    std::function<void()> observer_;
    QTimer settle_;
    bool loading_ = false;
    bool again_ = false;
    uint64_t generation_ = 0;
};

// This machine's: the XDG application folders, read with the loop-safe walk, watched with inotify.
std::unique_ptr<AppCatalog> makeAppCatalog(Worker* worker);

} // namespace tabulo
