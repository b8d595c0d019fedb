// The Dock keeper's passes: read, and write when the Dock shows, all on the worker.
#include "native/controller/dock_keeper.h"

#include "base/i18n.h"
#include "native/controller/controller_platform.h"
#include "native/dock/dock.h"

namespace tabulo {

struct DockKeeper::Outcome {
    // The read's or the write's result; a failure is reported.
    Result<nlohmann::json> result = nlohmann::json(nullptr);
    bool hidden = false;
};

DockKeeper::DockKeeper(const ControllerPlatform& platform, EventSink emit)
    : platform_(platform)
    , emit_(std::move(emit))
{
}

DockKeeper::~DockKeeper() = default;

void DockKeeper::setPersistent(bool persistent)
{
    // Turned on again: what an earlier pass found says nothing about the Dock now.
    if (persistent && !persistent_)
        hidden_ = false;
    // Turned off (restored, or the Dock is gone): a failure to keep it hidden no longer holds, and
    // would stand in the way of the notice that it was turned off.
    if (!persistent && persistent_)
        error_.clear();
    persistent_ = persistent;
}

void DockKeeper::stop()
{
    ++epoch_;
    inFlight_ = false;
}

void DockKeeper::maintain()
{
    const auto report = [this](const std::string& message) { emit_(errorEvent(message)); };
    // Tests watch the keeper's passes here instead of a Dock.
    if (platform_.keepDock) {
        platform_.keepDock(persistent_, qaMode_, error_, report);
        return;
    }
    if (!persistent_ || qaMode_ || !platform_.openDock || inFlight_)
        return;
    if (!services_)
        services_ = std::make_shared<dock::DockServices>(platform_.openDock());
    // Reading waits for the disk or the settings daemon, writing for the Dock's restart: neither
    // happens on the main thread. The services are used by one pass at a time.
    const auto pass = [services = services_]() {
        Outcome outcome;
        auto current = dock::dockRead(*services->domain);
        // An unreadable Dock is reported and never written.
        if (!current || dock::dockIsHidden(*current)) {
            outcome.hidden = current && dock::dockIsHidden(*current);
            outcome.result = std::move(current);
            return outcome;
        }
        outcome.result = dock::dockWrite({{"autohide", true}, {"autohide-delay", dock::hiddenDelay}}, *services->domain,
                                         *services->restarter);
        outcome.hidden = outcome.result && dock::dockIsHidden(*outcome.result);
        return outcome;
    };
    if (!platform_.worker) {
        finish(pass());
        return;
    }
    inFlight_ = true;
    const uint64_t epoch = epoch_;
    std::weak_ptr<int> alive = lifetime_;
    platform_.worker->submit(
        [pass, alive, epoch, this]() -> Worker::Completion {
            return [outcome = pass(), alive, epoch, this] {
                if (!alive.lock() || epoch != epoch_)
                    return;
                inFlight_ = false;
                finish(outcome);
            };
        },
        [alive, epoch, this](const std::string& error) {
            if (!alive.lock() || epoch != epoch_)
                return;
            // Reported like any failed write; the next pass tries again.
            inFlight_ = false;
            finish({Result<nlohmann::json>(fail(2, error)), false});
        });
}

void DockKeeper::finish(const Outcome& outcome)
{
    // A pass that was on the worker when hiding was turned off.
    if (!persistent_)
        return;
    hidden_ = outcome.hidden;
    dock::keeperOutcome(outcome.result, error_, [this](const std::string& message) { emit_(errorEvent(message)); });
}

std::string DockKeeper::status() const
{
    if (qaMode_)
        return base::translated(QT_TRANSLATE_NOOP("Tolvane", "验收模式 · 禁用系统写入"));
    if (!persistent_)
        return base::translated(QT_TRANSLATE_NOOP("Tolvane", "未开启"));
    return hidden_ ? base::translated(QT_TRANSLATE_NOOP("Tolvane", "已隐藏 · 自动保持"))
                   : base::translated(QT_TRANSLATE_NOOP("Tolvane", "正在校准"));
}

} // namespace tabulo
