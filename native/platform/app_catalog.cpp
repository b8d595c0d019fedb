// The one index of installed applications and how it stays current.
#include "native/platform/app_catalog.h"

#include <utility>

#include <QPointer>

#include "native/platform/desktop_files.h"
#include "native/platform/desktop_index.h"
#include "native/platform/folder_watch.h"
#include "native/platform/worker.h"

namespace tabulo {

// Holds one unchanging index of the installed applications and replaces it whole when a new
// reading differs. A change notice starts the settle timer, whose timeout calls load(). The
// reading runs on the worker, or in place without one, and comes back through loaded() to
// install(), which swaps the index and tells the observers and, the first time, the callers in
// waiting_. loading_ and again_ keep a second worker reading from starting beside the first and
// remember that one is due.
AppIndex::AppIndex(std::vector<DesktopEntryFacts> entries, std::vector<BundleFacts> bundles, uint64_t generation,
                   nlohmann::json installed)
    : matching_(std::move(entries))
    , bundles_(std::move(bundles))
    , generation_(generation)
    , installed_(std::move(installed))
{
    // The entries were moved into matching_, so positions are taken from there; byId() and
    // byPath() index the same vector.
    const auto& all = matching_.entries();
    for (size_t i = 0; i < all.size(); ++i) {
        // try_emplace keeps the first of equal keys: with one id at positions 0 and 3, the map
        // holds 0.
        byId_.try_emplace(all[i].id, i);
        byPath_.try_emplace(all[i].path, i);
    }
    for (size_t i = 0; i < bundles_.size(); ++i)
        bundleById_.try_emplace(bundles_[i].id, i);
}

// The pointer leads into this index, so a caller keeps the index's shared_ptr for as long as it
// uses the result.
const BundleFacts* AppIndex::bundleById(const std::string& id) const
{
    auto it = bundleById_.find(id);
    return it == bundleById_.end() ? nullptr : &bundles_[it->second];
}

std::optional<std::string> AppIndex::locate(const std::string& identifier) const
{
    if (identifier.empty())
        return std::nullopt;
    // A path is no desktop-file id, but an application folder without an identifier goes by it.
    if (identifier.find('/') == std::string::npos)
        if (const DesktopEntryFacts* entry = byId(identifier))
            return entry->path;
    if (const BundleFacts* bundle = bundleById(identifier))
        return bundle->path;
    return std::nullopt;
}

const DesktopEntryFacts* AppIndex::byId(const std::string& id) const
{
    auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : &entries()[it->second];
}

const DesktopEntryFacts* AppIndex::byPath(const std::string& path) const
{
    auto it = byPath_.find(path);
    return it == byPath_.end() ? nullptr : &entries()[it->second];
}

// load() comes last because it needs the services and the timer in place. Without a worker the
// index is already there when the constructor returns.
AppCatalog::AppCatalog(Services services)
    : services_(std::move(services))
{
    settle_.setSingleShot(true);
    settle_.setInterval(services_.settleMs);
    connect(&settle_, &QTimer::timeout, this, &AppCatalog::load);
    if (services_.watch)
        services_.watch->setObserver([this] { changed(); });
    load();
}

// The observer captures a bare `this`, and the shared watch may outlive the catalog, so it is
// taken back here.
AppCatalog::~AppCatalog()
{
    if (services_.watch)
        services_.watch->setObserver(nullptr);
}

void AppCatalog::whenLoaded(std::function<void()> ready)
{
    if (index_)
        ready();
    else
        waiting_.push_back(std::move(ready));
}

// Numbers start at 1 and are not reused, so a stale number removes nobody else's observer.
int AppCatalog::addObserver(std::function<void()> changed)
{
    observers_.emplace_back(++nextObserver_, std::move(changed));
    return nextObserver_;
}

void AppCatalog::removeObserver(int observer)
{
    std::erase_if(observers_, [&](const auto& o) { return o.first == observer; });
}

// A running timer is not restarted, so steady changes cannot put the reading off. With 300 ms,
// notices at 0, 100 and 250 lead to one load at 300.
void AppCatalog::changed()
{
    if (!settle_.isActive())
        settle_.start();
}

void AppCatalog::load()
{
    if (loading_) {
        // What changed during this reading may have been missed by it: read once more after.
        again_ = true;
        return;
    }
    const std::vector<std::string> folders = services_.folders();
    if (!services_.worker) {
        loaded(services_.read(folders));
        return;
    }
    loading_ = true;
    // The task works on its own copies of `read` and `folders`; the catalog may be gone by the
    // time it ends, which the callbacks check through `self`.
    QPointer<AppCatalog> self(this);
    Read read = services_.read;
    services_.worker->submit(
        [self, read, folders]() -> Worker::Completion {
            auto reading = std::make_shared<Reading>(read(folders));
            return [self, reading] {
                if (self)
                    self->loaded(std::move(*reading));
            };
        },
        [self](const std::string&) {
            // Nothing was read: the next change, or this retry, reads again.
            if (!self)
                return;
            // Left set, this would make every later load() return early. The retry goes through
            // the timer, so a failing read does not repeat without pause.
            self->loading_ = false;
            self->changed();
        });
}

// Leaves loading_ alone: a worker reading under way still arrives, and install() drops it when it
// brings nothing new.
std::shared_ptr<const AppIndex> AppCatalog::indexNow()
{
    if (!index_)
        install(services_.read(services_.folders()));
    return index_;
}

void AppCatalog::loaded(Reading reading)
{
    loading_ = false;
    install(std::move(reading));
    if (std::exchange(again_, false))
        changed();
}

void AppCatalog::install(Reading reading)
{
    // Done even when the entries turn out equal, since the folders they depend on may have
    // changed.
    if (services_.watch)
        for (const std::string& folder : reading.folders)
            services_.watch->watch(folder);
    // Taken before index_ is replaced; it also keeps the comparison below from following a null
    // index_.
    const bool first = !index_;
    // The same entries and folders give the same list: only whether one was made can differ.
    if (first || index_->entries() != reading.entries || index_->bundles() != reading.bundles
        || index_->installed().is_null() != reading.installed.is_null()) {
        // A new object instead of an edit: whoever holds the old index keeps a consistent one. The
        // generation rises only here, so equal readings keep their number.
        index_ = std::make_shared<const AppIndex>(std::move(reading.entries), std::move(reading.bundles), ++generation_,
                                                  std::move(reading.installed));
        // A copy: an observer may add or remove observers while it runs.
        const auto observers = observers_;
        for (const auto& [number, observer] : observers)
            if (observer)
                observer();
    }
    // The list is emptied before the calls, so a callback may use whenLoaded() itself; index_ is
    // set by then and it runs at once.
    if (first)
        for (auto& ready : std::exchange(waiting_, {}))
            ready();
}

AppCatalog::Reading readDesktopEntryFolders(const std::vector<std::string>& folders)
{
    AppCatalog::Reading reading;
    // A folder that does not exist yet is watched through the one that would hold it.
    for (const std::string& folder : folders)
        if (const size_t slash = folder.rfind('/'); slash != std::string::npos && slash > 0)
            reading.folders.push_back(folder.substr(0, slash));
    // Installing a program can make an entry usable without touching the entry's folder.
    std::unordered_map<std::string, bool> programs;
    bool searchPathWatched = false;
    // Looks each program up once per reading and notes where it was looked for, found or not, so
    // that a later installation is noticed.
    const auto installed = [&](const std::string& program) {
        auto [known, inserted] = programs.try_emplace(program, false);
        if (!inserted)
            return known->second;
        // "/opt/x/run" adds "/opt/x", and "/run" adds "/". A bare name adds the whole search path,
        // once per reading.
        if (const size_t slash = program.rfind('/'); slash != std::string::npos) {
            reading.folders.push_back(slash == 0 ? "/" : program.substr(0, slash));
        } else if (!std::exchange(searchPathWatched, true)) {
            for (const std::string& dir : programSearchPath())
                reading.folders.push_back(dir);
        }
        known->second = programInstalled(program);
        return known->second;
    };
    reading.entries =
        readDesktopEntries(folders, installed, [&](const std::string& folder) { reading.folders.push_back(folder); });
    return reading;
}

std::shared_ptr<AppCatalog> makeAppCatalog(Worker* worker, AppCatalog::Read read)
{
    AppCatalog::Services services;
    services.folders = applicationFolders;
    services.read = read ? std::move(read) : AppCatalog::Read(readDesktopEntryFolders);
    services.watch = makeFolderWatch();
    services.worker = worker;
    return std::make_shared<AppCatalog>(std::move(services));
}

} // namespace tabulo
