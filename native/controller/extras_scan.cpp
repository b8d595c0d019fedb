// scanExtras: starts the menu-bar entry scan on the worker and applies its result on the main thread.
#include "native/controller/controller_impl.h"
#include "native/controller/extras_rules.h"

namespace tabulo {

void NativeController::Impl::scanExtras()
{
    if (!trusted()) {
        // Nothing may stay hidden on the word of a source that can no longer be read.
        detections.clear();
        return;
    }
    // A request meeting a running scan is dropped: the running one ends by rescanning if its
    // state went stale, and the timer asks again within five seconds anyway.
    if (!autoDedup || scanning || !platform.tray || !platform.worker)
        return;
    scanning = true;
    const int64_t epoch = detectionEpoch;

    // The job gets copies only; controller state stays on the main thread.
    std::vector<ScanCandidate> candidates = scanCandidates(running, pinnedEntries, platform.ownProcess);
    std::vector<Rect> frames;
    if (platform.screens)
        frames = platform.screens->topBands(menuBarBandHeight);

    platform.worker->submit([tray = platform.tray, candidates = std::move(candidates), frames = std::move(frames),
                             owner = std::weak_ptr<int>(lifetime), self = this, epoch]() -> Worker::Completion {
        Detections found = scanTrayItems(candidates, frames, *tray);
        return [owner, self, epoch, found = std::move(found)]() mutable {
            if (owner.expired())
                return;
            self->scanning = false;
            if (self->detectionEpoch != epoch) {
                // Preferences or the running applications changed meanwhile: look again.
                self->scanExtras();
                return;
            }
            self->detections = self->trusted() ? std::move(found) : Detections {};
            self->refresh(false);
        };
    }, [owner = std::weak_ptr<int>(lifetime), self = this](const std::string&) {
        // The entries hidden so far stay as they were; the next tick scans again.
        if (!owner.expired())
            self->scanning = false;
    });
}

} // namespace tabulo
