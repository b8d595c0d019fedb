// Entries against running applications: one matching rule, one list of candidates for strip and menu.
#include <gtest/gtest.h>

#include "native/model/running_match.h"

namespace tabulo {
namespace {

RunningApp app(int32_t pid, std::string id, std::string path, ActivationPolicy policy = ActivationPolicy::Regular)
{
    return {pid, std::move(id), std::move(path), "App " + std::to_string(pid), policy, false};
}

AppEntry entry(std::string id, std::string path) { return {std::move(id), id, std::move(path), "auto"}; }

// Each entry goes through the linear scan and the index, and both must agree. Position in the
// running list decides: neither an identifier match nor a path match outranks the other.
TEST(RunningMatch, TheFirstApplicationByIdentifierOrPathWinsInBothLookups)
{
    // Pids 2 and 3 share an identifier and pids 1 and 4 share a path, so one entry can fit several
    // applications. Pid 1 has an empty identifier, which an empty entry must still not match.
    const std::vector<RunningApp> running = {
        app(1, "", "/apps/one"),
        app(2, "two.desktop", "/apps/two.desktop"),
        app(3, "two.desktop", "/apps/other"),
        app(4, "four.desktop", "/apps/one"),
    };
    const RunningIndex index(running);
    const struct {
        const char* name;
        AppEntry entry;
        int32_t pid; // 0: no match
    } cases[] = {
        {"by identifier, the first of two", entry("two.desktop", "/elsewhere"), 2},
        {"by path", entry("x", "/apps/other"), 3},
        {"path of an earlier application beats a later identifier", entry("four.desktop", "/apps/one"), 1},
        {"identifier of an earlier application beats a later path", entry("two.desktop", "/apps/other"), 2},
        {"empty identifier and path match nothing", entry("", ""), 0},
        {"nothing in common", entry("none", "/none"), 0},
    };
    for (const auto& c : cases) {
        const RunningApp* linear = firstRunningMatch(running, c.entry);
        const RunningApp* hashed = index.find(c.entry);
        // A null result reads as pid 0, so no application in the list may use that pid. For
        // four.desktop at /apps/one, pid 4 fits by identifier, but pid 1 stands earlier and fits
        // by path.
        EXPECT_EQ(linear ? linear->processIdentifier : 0, c.pid) << c.name;
        // This compares addresses: the index must return the very element the scan found, not an
        // equal copy.
        EXPECT_EQ(hashed, linear) << c.name;
    }
}

TEST(RunningMatch, CandidatesArePinnedThenRegularRunningOnesOncePerId)
{
    const std::vector<AppEntry> pinned = {entry("a.desktop", "/apps/a.desktop")};
    const std::vector<RunningApp> running = {
        app(10, "a.desktop", "/apps/a.desktop"), // pinned already
        app(11, "b.desktop", "/apps/b.desktop"),
        app(12, "", "/usr/bin/tool"), // no identifier: its path stands in
        app(13, "c.desktop", "/apps/c.desktop", ActivationPolicy::Accessory),
        app(14, "own.desktop", "/apps/own.desktop"), // this process
        app(15, "nopath", ""), // no location: the menu only
        app(16, "b.desktop", "/apps/b-again.desktop"), // the same id again
    };
    auto ids = [](const std::vector<AppEntry>& entries) {
        std::vector<std::string> out;
        for (const auto& e : entries)
            out.push_back(e.id);
        return out;
    };
    // Pid 10 repeats a pin, 13 is an accessory, 14 is the own pid, 15 has no path and 16 repeats
    // an id. That leaves 11 and 12 after the pin.
    EXPECT_EQ(ids(candidateEntries(pinned, running, 14, true, true)),
              (std::vector<std::string> {"a.desktop", "b.desktop", "/usr/bin/tool"}));
    // The last argument drops only the demand for a path: pid 15 joins in its running order, the
    // other four stay out.
    EXPECT_EQ(ids(candidateEntries(pinned, running, 14, true, false)),
              (std::vector<std::string> {"a.desktop", "b.desktop", "/usr/bin/tool", "nopath"}));
    EXPECT_EQ(ids(candidateEntries(pinned, running, 14, false, true)), (std::vector<std::string> {"a.desktop"}));
}

} // namespace
} // namespace tabulo
