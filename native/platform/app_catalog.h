// The installed applications: one index of desktop entries and application folders, read on the
// worker and kept current with inotify, serving window matching, the installed list, Dock import,
// lookups by identifier and path, and launching.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <QObject>
#include <QTimer>
#include <nlohmann/json.hpp>

#include "native/model/window_match.h"

namespace tabulo {

class FolderWatch;
class Worker;

// An application folder (".app") beneath the application folders.
struct BundleFacts {
    std::string id; // its bundle identifier, else its path
    std::string name; // its folder's name without the extension
    std::string path;
    int folder = 0; // its application folder in XDG order
    bool operator==(const BundleFacts&) const = default;
};

// One reading of the application folders; never changes once made.
class AppIndex {
public:
    AppIndex(std::vector<DesktopEntryFacts> entries, std::vector<BundleFacts> bundles, uint64_t generation,
             nlohmann::json installed = nullptr);

    const DesktopCatalog& matching() const { return matching_; }
    const std::vector<DesktopEntryFacts>& entries() const { return matching_.entries(); }
    // Counts the readings that changed something, from 1.
    uint64_t generation() const { return generation_; }
    // The entry registered under a desktop-file id, or at a path; null when none is.
    const DesktopEntryFacts* byId(const std::string& id) const;
    const DesktopEntryFacts* byPath(const std::string& path) const;
    // In the order the folders were walked.
    const std::vector<BundleFacts>& bundles() const { return bundles_; }
    const BundleFacts* bundleById(const std::string& id) const;
    // Where the application registered under `identifier` is: a desktop entry's file, else an
    // application folder; nothing when neither is known.
    std::optional<std::string> locate(const std::string& identifier) const;
    // The installed list as the settings window offers it, made with the reading off the main
    // thread; null when the reader made none.
    const nlohmann::json& installed() const { return installed_; }

private:
    DesktopCatalog matching_;
    std::vector<BundleFacts> bundles_;
    uint64_t generation_;
    std::unordered_map<std::string, size_t> byId_;
    std::unordered_map<std::string, size_t> byPath_;
    std::unordered_map<std::string, size_t> bundleById_;
    nlohmann::json installed_;
};

class AppCatalog final : public QObject {
public:
    struct Reading {
        std::vector<DesktopEntryFacts> entries;
        std::vector<BundleFacts> bundles;
        nlohmann::json installed; // see AppIndex::installed
        std::vector<std::string> folders; // every folder (or file) the reading depends on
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
    // The index; before the worker's first reading is in, one read here and now (for a caller that
    // must answer at once and cannot complete later).
    std::shared_ptr<const AppIndex> indexNow();
    // Reads the folders again soon, as after a change.
    void reload() { changed(); }
    // Runs `ready` on the main thread once the first reading is in (now, when it is).
    void whenLoaded(std::function<void()> ready);
    // `changed` is called on the main thread after each reading that changed the index, the first
    // one included, until the returned number is handed to removeObserver.
    int addObserver(std::function<void()> changed);
    void removeObserver(int observer);

private:
    void load();
    void loaded(Reading reading);
    void install(Reading reading);
    void changed();

    Services services_;
    std::shared_ptr<const AppIndex> index_;
    std::vector<std::function<void()>> waiting_;
    std::vector<std::pair<int, std::function<void()>>> observers_;
    int nextObserver_ = 0;
    QTimer settle_;
    bool loading_ = false;
    bool again_ = false;
    uint64_t generation_ = 0;
};

// The desktop entries beneath the folders as the catalog keeps them, with every folder read and,
// for entries whose programs are looked for, the folders they are looked for in.
AppCatalog::Reading readDesktopEntryFolders(const std::vector<std::string>& folders);

// This machine's: the XDG application folders, read with the loop-safe walk, watched with inotify.
// `read` null reads desktop entries alone (readDesktopEntryFolders).
std::shared_ptr<AppCatalog> makeAppCatalog(Worker* worker, AppCatalog::Read read = {});

} // namespace tabulo
