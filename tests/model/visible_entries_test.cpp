// The strip's visible-entry rule: which candidates show, which yield to their own menu-bar entry.
#include <gtest/gtest.h>

#include "native/model/visible_entries.h"

namespace tabulo {
namespace {

RunningApp app(int32_t pid, const std::string& id, ActivationPolicy policy = ActivationPolicy::Regular)
{
    // The path is built from the id exactly as in pin(), so an application and a pin with the same
    // id agree on both identifier and path.
    return {pid, id, "/apps/" + id, "App " + id, policy, false};
}

AppEntry pin(const std::string& id, const std::string& policy) { return {id, "App " + id, "/apps/" + id, policy}; }

std::vector<std::string> ids(const std::vector<AppEntry>& entries)
{
    std::vector<std::string> out;
    for (const auto& e : entries)
        out.push_back(e.id);
    return out;
}

// All cases share the same pinned and running lists; only the rule, the detections and the trust
// answer vary, so a changed result comes from one of those.
TEST(VisibleEntries, PoliciesDetectionsAndTrustDecideWhatShows)
{
    const std::vector<RunningApp> running = {app(10, "mail"), app(11, "chat"), app(12, "own"),
                                             app(13, "tray", ActivationPolicy::Accessory), app(14, "term")};
    // The pin "notes" has no running application, which shows that the policy "running" keeps a
    // stopped entry visible. "chat" has the same policy and does run, so it is hidden in every
    // case, whatever was detected or trusted.
    const std::vector<AppEntry> pinned = {pin("mail", "auto"), pin("chat", "running"), pin("notes", "running"),
                                          pin("tray", "always")};
    const std::map<std::string, std::string> present = {{"mail", "present"}, {"term", "present"}};
    const std::map<std::string, std::string> absent = {{"mail", "absent"}};
    const struct {
        const char* name;
        // The rule's values are the own pid, whether running applications join the pinned ones,
        // and whether a detected menu-bar entry hides its strip entry. With {12, true, true} pid
        // 12, "own", is left out; with 0 no listed pid is the own one, so "own" shows.
        VisibleRule rule;
        std::map<std::string, std::string> detections;
        bool trusted;
        std::vector<std::string> visible;
        std::vector<std::string> hidden;
    } cases[] = {
        {"running hides a running entry, never a stopped one; own process left out",
         {12, true, true},
         absent,
         true,
         {"mail", "notes", "tray", "term"},
         {"chat"}},
        {"auto hides when present and trusted, running ones included",
         {12, true, true},
         present,
         true,
         {"notes", "tray"},
         {"mail", "chat", "term"}},
        {"untrusted detections hide nothing",
         {12, true, true},
         present,
         false,
         {"mail", "notes", "tray", "term"},
         {"chat"}},
        {"without deduplication present changes nothing",
         {12, true, false},
         present,
         true,
         {"mail", "notes", "tray", "term"},
         {"chat"}},
        {"without running applications only the pinned are candidates",
         {12, false, true},
         absent,
         true,
         {"mail", "notes", "tray"},
         {"chat"}},
        {"another own process keeps the running one",
         {0, true, true},
         absent,
         true,
         {"mail", "notes", "tray", "own", "term"},
         {"chat"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Trust is handed over as a callback rather than a value, so the rule can decide whether
        // it needs to ask.
        const StripEntries out = visibleEntries(pinned, running, c.detections, c.rule, [&] { return c.trusted; });
        // Order counts here: visible pinned entries come first in their pinned order, then the
        // running ones in theirs, as in "notes", "tray", "own", "term".
        EXPECT_EQ(ids(out.visible), c.visible);
        EXPECT_EQ(out.hidden, c.hidden);
    }
}

TEST(VisibleEntries, TrustIsAskedOnceAndOnlyForARunningAutoEntryDetectedPresent)
{
    const std::vector<RunningApp> running = {app(1, "a"), app(2, "b")};
    int asked = 0;
    const auto trusted = [&] {
        ++asked;
        return true;
    };
    // Both entries are running, "auto" and detected present, so both depend on trust. The counter
    // still reaches only 1, because the first answer serves the whole call.
    visibleEntries({pin("a", "auto"), pin("b", "auto")}, running, {{"a", "present"}, {"b", "present"}}, {0, true, true},
                   trusted);
    EXPECT_EQ(asked, 1);
    // Here "a" is present and running but has the policy "always", and "c" is "auto" and present
    // but not running. Neither depends on trust, so the counter keeps the 1 from the call before.
    visibleEntries({pin("a", "always"), pin("c", "auto")}, running, {{"a", "present"}, {"c", "present"}},
                   {0, false, true}, trusted);
    EXPECT_EQ(asked, 1) << "no running auto entry was detected present";
    // No way to ask counts as not trusted.
    EXPECT_EQ(ids(visibleEntries({pin("a", "auto")}, running, {{"a", "present"}}, {0, false, true}, nullptr).visible),
              std::vector<std::string> {"a"});
}

} // namespace
} // namespace tabulo
