// The menu-bar entry scan: started on the worker, its result applied on the main thread.
#include "native/controller/extras_scan.h"

#include "native/controller/controller_platform.h"

namespace tabulo {
namespace {

std::vector<std::string> present(const Detections& detections)
{
    std::vector<std::string> ids;
    for (const auto& [id, state] : detections)
        if (state == "present")
            ids.push_back(id);
    return ids;
}

} // namespace

ExtrasScan::ExtrasScan(const ControllerPlatform& platform, std::function<ScanRequest()> request,
                       std::function<void()> found)
    : platform_(platform)
    , request_(std::move(request))
    , found_(std::move(found))
{
}

bool ExtrasScan::trusted() const { return platform_.trusted && platform_.trusted(); }

void ExtrasScan::invalidate()
{
    ++epoch_;
    detections_.clear();
}

void ExtrasScan::scan()
{
    if (!trusted()) {
        // Nothing may stay hidden on the word of a source that can no longer be read.
        detections_.clear();
        return;
    }
    const ScanRequest request = request_ ? request_() : ScanRequest {};
    // A request meeting a running scan is dropped: the running one ends by rescanning if its
    // state went stale, and the timer asks again within five seconds anyway.
    if (!request.autoDedup || scanning_ || !platform_.tray || !platform_.worker)
        return;
    scanning_ = true;
    const int64_t epoch = epoch_;

    // The job gets copies only; the scan's state stays on the main thread.
    ApplicationProcesses processes;
    if (request.desktop)
        for (const RunningApp& app : request.running)
            if (std::vector<int32_t> all = request.desktop->processesOf(app.processIdentifier); all.size() > 1)
                processes[app.processIdentifier] = std::move(all);
    std::vector<ScanCandidate> candidates =
        scanCandidates(request.running, request.pinned, platform_.ownProcess, processes);
    std::vector<Rect> frames;
    if (platform_.screens)
        frames = platform_.screens->topBands(menuBarBandHeight);

    std::weak_ptr<int> owner = lifetime_;
    platform_.worker->submit(
        [tray = platform_.tray, candidates = std::move(candidates), frames = std::move(frames), owner, self = this,
         epoch]() -> Worker::Completion {
            Detections found = scanTrayItems(candidates, frames, *tray);
            return [owner, self, epoch, found = std::move(found)]() mutable {
                if (owner.expired())
                    return;
                self->scanning_ = false;
                if (self->epoch_ != epoch) {
                    // Preferences or the running applications changed meanwhile: look again.
                    self->scan();
                    return;
                }
                Detections next = self->trusted() ? std::move(found) : Detections {};
                // Only a "present" hides an icon: an answer that hides the same ones changes
                // nothing on the strip, and makes no second refresh for one change.
                const bool hidesOthers = present(next) != present(self->detections_);
                self->detections_ = std::move(next);
                if (hidesOthers && self->found_)
                    self->found_();
            };
        },
        [owner, self = this](const std::string&) {
            // The entries hidden so far stay as they were; the next tick scans again.
            if (!owner.expired())
                self->scanning_ = false;
        });
}

} // namespace tabulo
