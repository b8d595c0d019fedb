// The one index of installed applications and how it stays current.
#include "native/platform/app_catalog.h"

#include <QPointer>

#include "native/platform/desktop_files.h"
#include "native/platform/desktop_index.h"
#include "native/platform/folder_watch.h"
#include "native/platform/worker.h"

namespace tabulo {

AppIndex::AppIndex(std::vector<DesktopEntryFacts> entries, uint64_t generation)
    : matching_(std::move(entries))
    , generation_(generation)
{
    const auto& all = matching_.entries();
    for (size_t i = 0; i < all.size(); ++i) {
        byId_.try_emplace(all[i].id, i);
        byPath_.try_emplace(all[i].path, i);
    }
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
            self->loading_ = false;
            self->changed();
        });
}

void AppCatalog::loaded(Reading reading)
{
    loading_ = false;
    if (services_.watch)
        for (const std::string& folder : reading.folders)
            services_.watch->watch(folder);
    const bool first = !index_;
    if (first || index_->entries() != reading.entries) {
        index_ = std::make_shared<const AppIndex>(std::move(reading.entries), ++generation_);
        if (observer_)
            observer_();
    }
    if (first)
        for (auto& ready : std::exchange(waiting_, {}))
            ready();
    if (std::exchange(again_, false))
        changed();
}

std::unique_ptr<AppCatalog> makeAppCatalog(Worker* worker)
{
    AppCatalog::Services services;
    services.folders = applicationFolders;
    services.read = [](const std::vector<std::string>& folders) {
        AppCatalog::Reading reading;
        // A folder that does not exist yet is watched through the one that would hold it.
        for (const std::string& folder : folders)
            if (const size_t slash = folder.rfind('/'); slash != std::string::npos && slash > 0)
                reading.folders.push_back(folder.substr(0, slash));
        reading.entries = readDesktopEntries(folders, programInstalled,
                                             [&](const std::string& folder) { reading.folders.push_back(folder); });
        return reading;
    };
    services.watch = makeFolderWatch();
    services.worker = worker;
    return std::make_unique<AppCatalog>(std::move(services));
}

} // namespace tabulo
