// The kept installed list: walked on the worker, trusted only while nothing it read has changed.
#include "native/dock/installed_catalog.h"

#include <cstdlib>
#include <sys/stat.h>

#include "native/dock/app_locator.h"
#include "native/dock/app_scan.h"
#include "native/dock/dock.h"
#include "native/platform/folder_watch.h"
#include "native/platform/scheduler.h"
#include "native/platform/worker.h"

namespace tabulo::dock {

namespace {

// A burst of changes (a package being installed) becomes one walk.
constexpr double rewalkDelay = 0.5;

std::string searchPath()
{
    const char* path = std::getenv("PATH");
    return path ? path : "";
}

bool exists(const std::string& path)
{
    struct stat info { };
    return ::lstat(path.c_str(), &info) == 0;
}

// A folder that does not exist yet is watched through its nearest existing ancestor, which
// hears of its creation.
bool watchOrAncestor(FolderWatch& watch, std::string path)
{
    for (;;) {
        if (watch.watch(path))
            return true;
        if (exists(path))
            return false;
        const auto slash = path.find_last_of('/');
        if (slash == std::string::npos || path.size() <= 1)
            return false;
        path = slash == 0 ? "/" : path.substr(0, slash);
    }
}

} // namespace

struct InstalledCatalog::Walk {
    Kept kept;

    // Any thread: the services it uses are the ones handed over, not the catalog's.
    void run(const Scan& scan, const std::shared_ptr<FolderWatch>& watch)
    {
        kept.watched = watch != nullptr;
        auto dependsOn = [&](const std::string& path) {
            if (watch && !watchOrAncestor(*watch, path))
                kept.watched = false;
        };
        for (const auto& root : kept.roots)
            dependsOn(root);
        kept.apps = scan(kept.roots, dependsOn);
    }
};

InstalledCatalog::InstalledCatalog(Services services)
    : services_(std::move(services))
{
    if (services_.watch)
        services_.watch->setObserver([this] { changed(); });
}

InstalledCatalog::~InstalledCatalog()
{
    if (services_.watch)
        services_.watch->setObserver(nullptr);
}

std::vector<InstalledCatalog::RootIdentity> InstalledCatalog::identify(const std::vector<std::string>& roots)
{
    std::vector<RootIdentity> identities;
    for (const auto& root : roots) {
        struct stat info { };
        // A root that is a link may be pointed elsewhere without any watched folder changing.
        identities.push_back(::stat(root.c_str(), &info) == 0 ? RootIdentity {true, info.st_dev, info.st_ino}
                                                              : RootIdentity {});
    }
    return identities;
}

InstalledCatalog::Walk InstalledCatalog::beginWalk()
{
    Walk walk;
    walk.kept.roots = services_.roots ? services_.roots() : std::vector<std::string> {};
    walk.kept.identities = identify(walk.kept.roots);
    walk.kept.searchPath = searchPath();
    // Taken before the walk reads anything: a change while it runs leaves its list stale.
    walk.kept.changes = services_.watch ? services_.watch->changes() : 0;
    return walk;
}

bool InstalledCatalog::current()
{
    if (!kept_ || !kept_->watched || !services_.watch)
        return false;
    const auto roots = services_.roots ? services_.roots() : std::vector<std::string> {};
    return roots == kept_->roots && identify(roots) == kept_->identities && searchPath() == kept_->searchPath
        && services_.watch->changes() == kept_->changes;
}

void InstalledCatalog::keep(Kept kept)
{
    // A walk that began before the kept one would bring older news.
    if (kept_ && kept.changes < kept_->changes)
        return;
    kept_ = std::move(kept);
}

nlohmann::json InstalledCatalog::answer()
{
    if (current())
        return kept_->apps;
    Walk walk = beginWalk();
    walk.run(services_.scan, services_.watch);
    nlohmann::json apps = walk.kept.apps;
    keep(std::move(walk.kept));
    return apps;
}

void InstalledCatalog::keepCurrent(double delay)
{
    if (keeping_)
        return;
    keeping_ = true;
    if (services_.scheduler)
        pending_ = services_.scheduler->after(delay, [this] { walkAhead(); });
    else
        walkAhead();
}

void InstalledCatalog::changed()
{
    if (keeping_ && !pending_ && services_.scheduler)
        pending_ = services_.scheduler->after(rewalkDelay, [this] { walkAhead(); });
}

void InstalledCatalog::walkAhead()
{
    pending_.reset();
    if (!services_.worker)
        return;
    if (walking_) {
        walkAgain_ = true;
        return;
    }
    if (current())
        return;
    walking_ = true;
    std::weak_ptr<int> alive = lifetime_;
    services_.worker->submit(
        [walk = beginWalk(), scan = services_.scan, watch = services_.watch, alive,
         this]() mutable -> Worker::Completion {
            walk.run(scan, watch);
            return [kept = std::move(walk.kept), alive, this]() mutable {
                if (!alive.lock())
                    return;
                walking_ = false;
                keep(std::move(kept));
                if (walkAgain_) {
                    walkAgain_ = false;
                    walkAhead();
                }
            };
        },
        [alive, this](const std::string&) {
            if (!alive.lock())
                return;
            // Nothing was kept: the next change or question walks again.
            walking_ = false;
            walkAgain_ = false;
            changed();
        });
}

std::unique_ptr<InstalledCatalog> systemInstalledCatalog(std::shared_ptr<Worker> worker, Scheduler* scheduler)
{
    InstalledCatalog::Services services;
    services.scan = [](const std::vector<std::string>& roots,
                       const std::function<void(const std::string&)>& dependsOn) {
        // The walk already covers the folders, so only the desktop's own index can add Finder.
        SystemAppLocator locator({});
        return installedApps(roots, locator, {}, dependsOn);
    };
    services.roots = applicationRoots;
    services.watch = makeFolderWatch();
    services.worker = std::move(worker);
    services.scheduler = scheduler;
    return std::make_unique<InstalledCatalog>(std::move(services));
}

} // namespace tabulo::dock
