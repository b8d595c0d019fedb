// The strip's visible-entry rule.
#include "native/model/visible_entries.h"

#include <optional>

#include "native/model/running_match.h"

namespace tabulo {

StripEntries visibleEntries(const std::vector<AppEntry>& pinned, const std::vector<RunningApp>& running,
                            const std::map<std::string, std::string>& detections, const VisibleRule& rule,
                            const std::function<bool()>& trusted)
{
    // Lookups by id and by path keep this linear in the number of applications: it runs on
    // every workspace notification and every five seconds.
    const RunningIndex index(running);
    std::vector<AppEntry> candidates = candidateEntries(pinned, running, rule.ownProcess, rule.showRunning, true);

    StripEntries out;
    out.visible.reserve(candidates.size());
    // Asking may reach the system: at most once, and only when an "auto" entry runs.
    std::optional<bool> isTrusted;
    for (auto& candidate : candidates) {
        bool hide = false;
        if (index.find(candidate)) {
            if (candidate.policy == "running") {
                hide = true;
            } else if (candidate.policy == "auto" && rule.autoDedup) {
                auto detection = detections.find(candidate.id);
                if (detection != detections.end() && detection->second == "present") {
                    if (!isTrusted)
                        isTrusted = trusted && trusted();
                    hide = *isTrusted;
                }
            }
        }
        if (hide)
            out.hidden.push_back(candidate.id);
        else
            out.visible.push_back(std::move(candidate));
    }
    return out;
}

} // namespace tabulo
