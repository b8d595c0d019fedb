// Strip entries built from app objects and from running applications.
#include <gtest/gtest.h>

#include "native/model/app_entry.h"

namespace tabulo {
namespace {

using nlohmann::json;

// Builds strip entries from a JSON dictionary and from a running application, and compares each
// result as a whole with the expected id, name, path and policy. Both sources are checked through
// tables of cases, with the case's name printed on a mismatch. They share two fallbacks: a missing
// id becomes the path, and the policy becomes "auto". The last test covers the way back to JSON.
TEST(AppEntry, FromDictionary)
{
    struct Case {
        const char* name;
        json dictionary;
        // nullopt marks a dictionary that must be refused: without a non-empty text path there is
        // no entry, even if an id and a name are given.
        std::optional<AppEntry> entry;
    };
    const std::string maps = "/Applications/Maps.app";
    const Case cases[] = {
        {"only a path", {{"path", maps}}, AppEntry {maps, "Maps", maps, "auto"}},
        {"trailing slash", {{"path", maps + "/"}}, AppEntry {maps + "/", "Maps", maps + "/", "auto"}},
        {"empty id stays empty", {{"id", ""}, {"path", maps}}, AppEntry {"", "Maps", maps, "auto"}},
        {"all four",
         {{"id", "com.apple.Maps"}, {"name", "地图"}, {"path", maps}, {"policy", "always"}},
         AppEntry {"com.apple.Maps", "地图", maps, "always"}},
        {"non-text members fall back",
         {{"id", 7}, {"name", nullptr}, {"path", maps}, {"policy", true}},
         AppEntry {maps, "Maps", maps, "auto"}},
        {"name keeps inner dots",
         {{"path", "/opt/Foo 1.2.app"}},
         AppEntry {"/opt/Foo 1.2.app", "Foo 1.2", "/opt/Foo 1.2.app", "auto"}},
        {"empty path", {{"id", "x"}, {"path", ""}}, std::nullopt},
        {"no path", {{"id", "x"}, {"name", "X"}}, std::nullopt},
        {"path not a text", {{"path", 3}}, std::nullopt},
        {"not an object", json::array({maps}), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppEntry::fromDictionary(c.dictionary), c.entry) << c.name;
}

TEST(AppEntry, FromRunningApplication)
{
    struct Case {
        const char* name;
        RunningApp running;
        AppEntry entry;
    };
    // An empty identifier gives way to the path here, whereas an empty id in a dictionary is kept.
    // The Prohibited activation policy does not carry over: the entry's policy is still "auto".
    const Case cases[] = {
        {"bundled",
         {0, "org.gnome.Calculator.desktop", "/usr/share/applications/org.gnome.Calculator.desktop", "计算器",
          ActivationPolicy::Prohibited, false},
         {"org.gnome.Calculator.desktop", "计算器", "/usr/share/applications/org.gnome.Calculator.desktop", "auto"}},
        {"no identifier",
         {0, "", "/usr/bin/xterm", "xterm", ActivationPolicy::Prohibited, false},
         {"/usr/bin/xterm", "xterm", "/usr/bin/xterm", "auto"}},
        {"nothing known", {}, {"", "应用", "", "auto"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppEntry::fromRunning(c.running), c.entry) << c.name;
}

TEST(AppEntry, ToJsonHasTheFourMembers)
{
    // The parentheses around the braced entry keep its commas from being read as separators
    // between macro arguments.
    EXPECT_EQ((AppEntry {"a", "b", "c", "d"}).toJson(),
              json({{"id", "a"}, {"name", "b"}, {"path", "c"}, {"policy", "d"}}));
}

} // namespace
} // namespace tabulo
