// Which running application an entry stands for, and which entries the strip and its menu offer.
#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "native/model/app_entry.h"
#include "native/model/running_app.h"

namespace tabulo {

// The first application in order whose identifier equals the entry's id or whose path equals its
// path (empty identifiers and paths match nothing); null when none does.
const RunningApp* firstRunningMatch(const std::vector<RunningApp>& running, const AppEntry& entry);

// The same answer as firstRunningMatch, for many entries against one list.
class RunningIndex {
public:
    explicit RunningIndex(const std::vector<RunningApp>& running);
    const RunningApp* find(const AppEntry& entry) const;

private:
    // Paths share long prefixes: hashing each once beats sorting and comparing them.
    using Keys = std::unordered_map<std::string_view, size_t>;
    static size_t lookup(const Keys& keys, std::string_view key);
    const std::vector<RunningApp>& running_;
    Keys byId_;
    Keys byPath_;
};

// The entries offered, in order: the pinned ones, then (with `withRunning`) each regular running
// application other than `ownProcess`, skipping ids already offered. The strip needs a location
// to draw and open an entry; the all-applications menu also lists running ones without one.
std::vector<AppEntry> candidateEntries(const std::vector<AppEntry>& pinned, const std::vector<RunningApp>& running,
                                       int32_t ownProcess, bool withRunning, bool locationRequired);

} // namespace tabulo
