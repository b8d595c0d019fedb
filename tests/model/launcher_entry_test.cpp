// Launcher-entry updates: what a property dictionary decodes to, and what the table keeps per sender.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "native/model/launcher_entry.h"

namespace tabulo {
namespace {

// Follows a launcher update from raw properties to the badge that results. decodeLauncherUpdate
// turns a URI and a property list into an update whose fields are set only where a usable value
// came, or into nothing when the URI names no desktop entry. LauncherEntries merges such updates
// by desktop id, tells whether the badge changed, and drops a sender's entries when it leaves. The
// table tests build up state call by call, so the order of their steps matters.
TEST(LauncherEntry, DecodesTypesClampsAndUnknownIds)
{
    // NaN compares false with everything, so a plain clamp to 0..1 would let it through. It has to
    // be dropped, leaving progress unset, while infinity clamps to 1.0.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        std::string uri;
        // A list, so a key can occur twice: of the counts -4 and the largest uint64_t, the first
        // is skipped and the second becomes maxLauncherCount.
        std::vector<LauncherProperty> properties;
        // nullopt means the URI was refused. A good URI whose properties are all unusable still
        // gives an update, with nothing but the id set.
        std::optional<LauncherUpdate> expected;
    } cases[] = {
        {"count and its visibility",
         "application://xlogo.desktop",
         {{"count", int64_t(3)}, {"count-visible", true}},
         LauncherUpdate {"xlogo.desktop", 3, true, {}, {}, {}}},
        {"an unsigned count and every other field",
         "application://mail.desktop",
         {{"count", uint64_t(7)}, {"progress", 0.25}, {"progress-visible", true}, {"urgent", true}},
         LauncherUpdate {"mail.desktop", 7, {}, 0.25, true, true}},
        {"a negative count is dropped, an enormous one clamped",
         "application://a.desktop",
         {{"count", int64_t(-4)}, {"count", std::numeric_limits<uint64_t>::max()}},
         LauncherUpdate {"a.desktop", maxLauncherCount, {}, {}, {}, {}}},
        {"NaN progress is dropped, out-of-range progress clamped",
         "application://a.desktop",
         {{"progress", nan}},
         LauncherUpdate {"a.desktop", {}, {}, {}, {}, {}}},
        {"progress above 1",
         "application://a.desktop",
         {{"progress", inf}},
         LauncherUpdate {"a.desktop", {}, {}, 1.0, {}, {}}},
        {"progress below 0",
         "application://a.desktop",
         {{"progress", -0.5}},
         LauncherUpdate {"a.desktop", {}, {}, 0.0, {}, {}}},
        {"wrong types are ignored",
         "application://a.desktop",
         {{"count", std::string("3")},
          {"count", 2.0},
          {"count-visible", int64_t(1)},
          {"progress", int64_t(1)},
          {"urgent", LauncherValue {}},
          {"quicklist", std::string("/x")}},
         LauncherUpdate {"a.desktop", {}, {}, {}, {}, {}}},
        {"no scheme", "xlogo.desktop", {{"count", int64_t(1)}}, std::nullopt},
        {"another scheme", "file:///usr/share/applications/xlogo.desktop", {}, std::nullopt},
        {"not a desktop entry", "application://xlogo", {}, std::nullopt},
        {"only the suffix", "application://.desktop", {}, std::nullopt},
        {"a path inside the id", "application://../x.desktop/y.desktop", {}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decodeLauncherUpdate(c.uri, c.properties), c.expected) << c.name;
}

TEST(LauncherEntry, CountTextCapsAt99)
{
    // The cap is in the text alone: 99 is the last number written out, though a count itself may
    // go up to maxLauncherCount.
    EXPECT_EQ(launcherCountText(1), "1");
    EXPECT_EQ(launcherCountText(99), "99");
    EXPECT_EQ(launcherCountText(100), "99+");
    EXPECT_EQ(launcherCountText(maxLauncherCount), "99+");
}

TEST(LauncherEntry, TableMergesUpdatesAndForgetsASenderThatLeft)
{
    LauncherEntries table;
    EXPECT_TRUE(table.apply(":1.5", {"mail.desktop", 3, true, {}, {}, {}}));
    EXPECT_EQ(table.badge("mail.desktop"), (LauncherBadge {3, {}, false}));
    // Fields the update leaves out keep their values; an unchanged picture is no change.
    EXPECT_TRUE(table.apply(":1.5", {"mail.desktop", {}, {}, 0.5, true, {}}));
    EXPECT_FALSE(table.apply(":1.5", {"mail.desktop", 3, {}, {}, {}, {}}));
    EXPECT_EQ(table.badge("mail.desktop"), (LauncherBadge {3, 0.5, false}));
    // Hidden, or zero, shows no count.
    EXPECT_TRUE(table.apply(":1.5", {"mail.desktop", {}, false, {}, {}, {}}));
    EXPECT_EQ(table.badge("mail.desktop").count, std::nullopt);
    // Count and visibility both change here, but the badge had no count before and has none now,
    // so apply returns false. The visibility is still stored, which is why the next update brings
    // the count back with a 1 alone.
    EXPECT_FALSE(table.apply(":1.5", {"mail.desktop", 0, true, {}, {}, {}}));
    EXPECT_EQ(table.badge("mail.desktop").count, std::nullopt);
    EXPECT_TRUE(table.apply(":1.5", {"mail.desktop", 1, {}, {}, {}, {}}));

    EXPECT_TRUE(table.apply(":1.9", {"chat.desktop", {}, {}, {}, {}, true}));
    // Nothing came from :1.7, so nothing changes. When :1.5 leaves, its mail entry goes, while the
    // chat entry from :1.9 stays urgent.
    EXPECT_FALSE(table.senderGone(":1.7"));
    EXPECT_TRUE(table.senderGone(":1.5"));
    EXPECT_TRUE(table.badge("mail.desktop").empty());
    EXPECT_TRUE(table.badge("chat.desktop").urgent);
    EXPECT_TRUE(table.badge("never.desktop").empty());
}

TEST(LauncherEntry, TableStopsGrowingAtItsCapacity)
{
    LauncherEntries table;
    // Offers 50 ids more than fit. The ids go in ascending order, so app0 is in the table before
    // it fills, as the update after the loop requires.
    for (size_t i = 0; i < LauncherEntries::capacity + 50; ++i)
        table.apply(":1.5", {"app" + std::to_string(i) + ".desktop", 1, true, {}, {}, {}});
    EXPECT_EQ(table.size(), LauncherEntries::capacity);
    // Entries already known still update.
    EXPECT_TRUE(table.apply(":1.5", {"app0.desktop", 2, {}, {}, {}, {}}));
    // The second update leaves visibility unset; the 2 shows because the true from the first one
    // was kept.
    EXPECT_EQ(table.badge("app0.desktop").count, 2);
}

} // namespace
} // namespace tabulo
