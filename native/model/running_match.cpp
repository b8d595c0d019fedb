// Matching entries to running applications, and the list of entries the strip and its menu offer.
#include "native/model/running_match.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>

namespace tabulo {

// The result points into `running`, so it stays valid only while that vector is neither changed
// nor destroyed.
const RunningApp* firstRunningMatch(const std::vector<RunningApp>& running, const AppEntry& entry)
{
    // List order decides, not the kind of key: an earlier application that matches by path wins
    // over a later one that matches by identifier.
    for (const auto& app : running) {
        if (!app.bundleIdentifier.empty() && app.bundleIdentifier == entry.id)
            return &app;
        if (!app.bundlePath.empty() && app.bundlePath == entry.path)
            return &app;
    }
    return nullptr;
}

// The map keys are views into the strings of `running`, and the list itself is held by reference,
// so it must outlive the index and stay unmodified.
RunningIndex::RunningIndex(const std::vector<RunningApp>& running)
    : running_(running)
{
    byId_.reserve(running.size());
    byPath_.reserve(running.size());
    for (size_t i = 0; i < running.size(); ++i) {
        if (!running[i].bundleIdentifier.empty())
            byId_.try_emplace(running[i].bundleIdentifier, i); // the first application keeps a key
        if (!running[i].bundlePath.empty())
            byPath_.try_emplace(running[i].bundlePath, i);
    }
}

size_t RunningIndex::lookup(const Keys& keys, std::string_view key)
{
    auto it = keys.find(key);
    return it != keys.end() ? it->second : SIZE_MAX;
}

const RunningApp* RunningIndex::find(const AppEntry& entry) const
{
    // The smaller position is the earlier application, whichever key found it: id at 4 and path at
    // 2 give 2, the answer of firstRunningMatch. With both missing the minimum is SIZE_MAX, which
    // fails the bounds test and gives null.
    const size_t first = std::min(lookup(byId_, entry.id), lookup(byPath_, entry.path));
    return first < running_.size() ? &running_[first] : nullptr;
}

std::vector<AppEntry> candidateEntries(const std::vector<AppEntry>& pinned, const std::vector<RunningApp>& running,
                                       int32_t ownProcess, bool withRunning, bool locationRequired)
{
    std::vector<AppEntry> candidates;
    candidates.reserve(pinned.size() + (withRunning ? running.size() : 0));
    candidates.insert(candidates.end(), pinned.begin(), pinned.end());
    // Views into `candidates`, which never reallocates here.
    std::unordered_set<std::string_view> seen;
    seen.reserve(candidates.capacity());
    // Pinned entries that share an id all stay; the set only filters the running ones.
    for (const auto& p : candidates)
        seen.insert(p.id);
    if (!withRunning)
        return candidates;
    for (const auto& app : running) {
        if (app.activationPolicy != ActivationPolicy::Regular || app.processIdentifier == ownProcess
            || (locationRequired && app.bundlePath.empty()))
            continue;
        // Added before the test so that the view kept in `seen` points at the string stored in the
        // vector. For a duplicate the set keeps its earlier view, so removing the entry leaves
        // nothing dangling.
        candidates.push_back(AppEntry::fromRunning(app));
        if (!seen.insert(candidates.back().id).second)
            candidates.pop_back();
    }
    return candidates;
}

} // namespace tabulo
