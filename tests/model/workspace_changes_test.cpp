// Workspace notifications between two readings, against the last announced one.
#include <gtest/gtest.h>

#include "native/model/workspace_changes.h"

namespace tabulo {
namespace {

using E = WorkspaceEvent;

RunningApp app(int32_t pid, ActivationPolicy policy = ActivationPolicy::Regular)
{
    // The identifier is empty in every record, so these tests tell processes apart without it;
    // path and pid differ from one process to the next.
    return {pid, "", "/usr/bin/p" + std::to_string(pid), "p", policy, false};
}

// Every case compares one changed snapshot with the same base. The order of the events is checked
// too: Launch, Terminate, Activate, Unhide, SpaceChange. A policy change counts as Activate even
// though the active pid stays the same, and hiding an application announces nothing.
TEST(WorkspaceChanges, ClassifiesInTheirOrder)
{
    // Pid 1 is active on desktop 0 and pid 2 starts hidden, which gives the Unhide cases something
    // to reveal.
    const WorkspaceSnapshot base {{app(1), app(2)}, {{1, false}, {2, true}}, 1, 0};
    struct Case {
        const char* name;
        WorkspaceSnapshot after;
        std::vector<E> events;
    };
    // Copies the base and changes the copy, so a case differs from the base only by what its
    // lambda does and cannot affect the next case.
    auto with = [&](auto change) {
        WorkspaceSnapshot s = base;
        change(s);
        return s;
    };
    const Case cases[] = {
        {"nothing changed", base, {}},
        {"a process appeared",
         with([](auto& s) {
             s.apps.push_back(app(3));
             s.hiddenByPid[3] = false;
         }),
         {E::Launch}},
        {"a process went away",
         with([](auto& s) {
             // The process that leaves was hidden. Its entry disappearing from the map must not
             // read as an Unhide, so Terminate stands alone.
             s.apps.pop_back();
             s.hiddenByPid.erase(2);
         }),
         {E::Terminate}},
        {"one came, one went",
         with([](auto& s) {
             // Pid 3 takes the place of pid 2, so the list keeps its length of two; comparing
             // sizes alone would miss both events.
             s.apps[1] = app(3);
             s.hiddenByPid = {{1, false}, {3, false}};
         }),
         {E::Launch, E::Terminate}},
        {"another application is active", with([](auto& s) { s.active = 2; }), {E::Activate}},
        {"none is active", with([](auto& s) { s.active = 0; }), {E::Activate}},
        {"a policy changed",
         with([](auto& s) { s.apps[0].activationPolicy = ActivationPolicy::Accessory; }),
         {E::Activate}},
        {"a hidden application shows a window", with([](auto& s) { s.hiddenByPid[2] = false; }), {E::Unhide}},
        {"an application hides", with([](auto& s) { s.hiddenByPid[1] = true; }), {}},
        {"another desktop", with([](auto& s) { s.desktop = 2; }), {E::SpaceChange}},
        {"a new process takes the front on another desktop",
         with([](auto& s) {
             // Four changes in one reading: pid 3 is new, the active pid goes from 1 to 3, pid 2
             // stops being hidden and the desktop goes from 0 to 1. Each gives its own event.
             s.apps.push_back(app(3));
             s.active = 3;
             s.hiddenByPid[2] = false;
             s.desktop = 1;
         }),
         {E::Launch, E::Activate, E::Unhide, E::SpaceChange}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(classify(base, c.after), c.events) << c.name;
}

TEST(WorkspaceChanges, ALaunchSeenByASilentReadIsStillAnnounced)
{
    // The batch compares with what it announced last, so a read in between changes nothing.
    const WorkspaceSnapshot announced {{app(1)}, {{1, false}}, 1, 0};
    const WorkspaceSnapshot read {{app(1), app(2)}, {{1, false}, {2, false}}, 2, 0};
    EXPECT_EQ(classify(announced, read), (std::vector<E> {E::Launch, E::Activate}));
    // This is why the baseline must be the announced snapshot: had the silent read replaced it,
    // pid 2 would already be known and its launch would be lost.
    EXPECT_TRUE(classify(read, read).empty());
}

} // namespace
} // namespace tabulo
