// The settings model: payload fallbacks, rows, local edits, counts, statuses and event shapes.
#include <gtest/gtest.h>

#include "native/settings/settings_model.h"

using nlohmann::json;
using tabulo::SettingsApp;
using tabulo::SettingsField;
using tabulo::SettingsModel;

namespace {

// Feeds JSON payloads to a SettingsModel and checks what it reads back, what it publishes and what
// it emits. Data from the host enters through update(), which falls back on missing or mistyped
// members instead of throwing. Local edits such as setFlag() and setMaxIcons() change the stored
// preferences first and then send an event, while actions and login requests only send one.
// Observers hear which field changed; the emit callback receives the JSON meant for the host.
json app(const std::string& id, const std::string& name = "App", const std::string& policy = "auto")
{
    return {{"id", id}, {"name", name}, {"path", "/apps/" + id + ".desktop"}, {"policy", policy}};
}

// Collects the events a model emits after attach(). The callback holds `this`, so a Recorder must
// stay in place and alive for as long as the model may emit.
struct Recorder {
    std::vector<json> events;
    void attach(SettingsModel& model)
    {
        model.setEmit([this](const json& e) { events.push_back(e); });
    }
};

} // namespace

TEST(SettingsApp, RowsAreMadeOnlyFromTextIdAndPath)
{
    struct Case {
        const char* what;
        json input;
        std::optional<SettingsApp> expected;
    };
    // The type of a member decides, not its content: an empty id or path still makes a row,
    // whereas a missing path or a numeric id makes none. Name and policy are optional, so a name
    // of 3 becomes the default name and a null policy becomes "auto".
    const Case cases[] = {
        {"all four fields", app("a", "Alpha", "always"), SettingsApp {"a", "Alpha", "/apps/a.desktop", "always"}},
        {"only id and path fall back", {{"id", "x"}, {"path", "/p"}}, SettingsApp {"x", "应用", "/p", "auto"}},
        {"mistyped name and policy",
         {{"id", "x"}, {"path", "/p"}, {"name", 3}, {"policy", nullptr}},
         SettingsApp {"x", "应用", "/p", "auto"}},
        {"empty texts are accepted",
         {{"id", ""}, {"path", ""}, {"name", ""}, {"policy", ""}},
         SettingsApp {"", "", "", ""}},
        {"missing path", {{"id", "x"}, {"name", "X"}}, std::nullopt},
        {"numeric id", {{"id", 7}, {"path", "/p"}}, std::nullopt},
        {"not an object", json::array({"x"}), std::nullopt},
        {"null", nullptr, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SettingsApp::fromJson(c.input), c.expected) << c.what;
}

TEST(SettingsApp, DictionaryHasExactlyTheFourTextKeys)
{
    const json d = SettingsApp {"i", "n", "p", "q"}.dictionary();
    EXPECT_EQ(d, (json {{"id", "i"}, {"name", "n"}, {"path", "p"}, {"policy", "q"}}));
}

TEST(SettingsModel, MissingOrMistypedMembersFallBackAndNeverThrow)
{
    // Covers absent members, wrong types that look plausible, such as the text "true" or the
    // number 1 for a flag, and payloads that aren't objects at all.
    const json payloads[] = {
        json::object(),
        {{"preferences", json::array()},
         {"state", "x"},
         {"message", 1},
         {"failure", false},
         {"loading", "true"},
         {"login", 1}},
        {{"preferences", nullptr}, {"state", nullptr}, {"installed", 4}, {"message", nullptr}},
        json::array({1, 2}),
        json("text"),
    };
    for (const auto& payload : payloads) {
        SettingsModel model;
        // Fills the checked fields with values other than their defaults first; on a fresh model,
        // a payload that was simply ignored would pass as well.
        model.update({{"preferences", {{"pinned", json::array({app("a")})}}},
                      {"state", {{"trusted", true}}},
                      {"message", "m"},
                      {"failure", "f"},
                      {"loading", true},
                      {"login", true}});
        ASSERT_NO_THROW(model.update(payload)) << payload;
        EXPECT_EQ(model.preferences(), json::object()) << payload;
        EXPECT_EQ(model.state(), json::object()) << payload;
        EXPECT_EQ(model.message(), "") << payload;
        EXPECT_EQ(model.failure(), "") << payload;
        EXPECT_FALSE(model.loading()) << payload;
        EXPECT_FALSE(model.login()) << payload;
        EXPECT_TRUE(model.pinned().empty()) << payload;
    }
}

TEST(SettingsModel, InstalledKeepsItsListUnlessGivenAListOfObjects)
{
    SettingsModel model;
    model.update({{"installed", json::array({app("a"), app("b"), app("c")})}});
    ASSERT_EQ(model.installed().size(), 3u);

    // Unlike the other members, a bad or absent list here leaves the old one standing, so an
    // update sent before a scan has finished doesn't wipe the rows.
    model.update({{"installed", nullptr}});
    EXPECT_EQ(model.installed().size(), 3u) << "null before a scan keeps the earlier list";
    model.update(json::object());
    EXPECT_EQ(model.installed().size(), 3u) << "absent keeps it";
    // One element that isn't an object voids the whole new list, so even the valid "d" isn't
    // taken.
    model.update({{"installed", json::array({app("d"), 5})}});
    EXPECT_EQ(model.installed().size(), 3u) << "a non-object element keeps it";

    // Here each element is an object, so the list is accepted and then filtered: the numeric id
    // and the entry without a path go, leaving "d" and "f".
    model.update({{"installed", json::array({app("d"), {{"id", 1}, {"path", "/x"}}, {{"id", "e"}}, app("f")})}});
    ASSERT_EQ(model.installed().size(), 2u) << "invalid entries are dropped, order kept";
    EXPECT_EQ(model.installed()[0].id, "d");
    EXPECT_EQ(model.installed()[1].id, "f");

    model.update({{"installed", json::array()}});
    EXPECT_TRUE(model.installed().empty()) << "an empty list clears";
}

TEST(SettingsModel, PinnedNeedsAListOfObjects)
{
    struct Case {
        const char* what;
        json pinned;
        std::vector<std::string> ids;
    };
    // A list with a non-object element is refused as a whole here too, but the result is an empty
    // list rather than the earlier one, because preferences are replaced with each update.
    const Case cases[] = {
        {"valid order kept", json::array({app("b"), app("a")}), {"b", "a"}},
        {"invalid entries dropped", json::array({app("a"), {{"id", "x"}}, {{"id", 2}, {"path", "/p"}}}), {"a"}},
        {"a non-object element empties it", json::array({app("a"), "b"}), {}},
        {"null", nullptr, {}},
        {"object instead of list", app("a"), {}},
    };
    for (const auto& c : cases) {
        SettingsModel model;
        model.update({{"preferences", {{"pinned", c.pinned}}}});
        std::vector<std::string> ids;
        for (const auto& a : model.pinned())
            ids.push_back(a.id);
        EXPECT_EQ(ids, c.ids) << c.what;
    }
}

TEST(SettingsModel, UpdatePublishesEachFieldInOrderAndLeavesTabAndQuery)
{
    SettingsModel model;
    model.setTab("add");
    model.setQuery("vim");
    std::vector<SettingsField> heard;
    // Registered after setTab() and setQuery(), so `heard` holds only what update() publishes.
    model.observe([&](SettingsField f) { heard.push_back(f); });
    // Names a single member, yet all seven fields are published, since the absent ones are reset
    // or kept and still announced.
    model.update({{"installed", json::array()}});
    using F = SettingsField;
    EXPECT_EQ(heard,
              (std::vector<F> {F::Preferences, F::State, F::Installed, F::Message, F::Failure, F::Loading, F::Login}));
    EXPECT_EQ(model.tab(), "add");
    EXPECT_EQ(model.query(), "vim");
}

TEST(SettingsModel, FlagIsStoredBeforeTheEventLeaves)
{
    SettingsModel model;
    model.update({{"preferences", {{"centered", "yes"}, {"showRunning", true}}}});
    EXPECT_FALSE(model.flag("centered")) << "a non-boolean reads as false";
    EXPECT_TRUE(model.flag("showRunning"));
    EXPECT_FALSE(model.flag("absent"));

    bool storedWhenEmitted = false;
    std::vector<json> events;
    model.setEmit([&](const json& e) {
        // Reads the model from inside the callback: a host that answers at once must already find
        // the new value.
        storedWhenEmitted = model.flag("centered");
        events.push_back(e);
    });
    model.setFlag("centered", true);
    EXPECT_TRUE(storedWhenEmitted);
    EXPECT_EQ(events, (std::vector<json> {{{"kind", "preference"}, {"key", "centered"}, {"value", true}}}));
    EXPECT_EQ(model.preferences()["showRunning"], true) << "other preferences untouched";
}

TEST(SettingsModel, MaxIconsReadsIntegersOnlyAndTheStepperEmitsIntegers)
{
    struct Case {
        json value;
        int expected;
    };
    // Only JSON integers count. The text "7", the fraction 7.5, null and true all give the default
    // of 5; none is converted or rounded.
    const Case cases[] = {{7, 7}, {12, 12}, {"7", 5}, {7.5, 5}, {nullptr, 5}, {true, 5}};
    for (const auto& c : cases) {
        SettingsModel model;
        model.update({{"preferences", {{"maxIcons", c.value}}}});
        EXPECT_EQ(model.maxIcons(), c.expected) << c.value;
    }
    SettingsModel model;
    Recorder recorder;
    recorder.attach(model);
    model.setMaxIcons(6);
    EXPECT_EQ(model.maxIcons(), 6);
    // 13 is cut to the upper bound of 12 and still sends an event, which makes two events in all.
    model.setMaxIcons(13);
    EXPECT_EQ(model.maxIcons(), 12) << "never beyond the range";
    ASSERT_EQ(recorder.events.size(), 2u);
    EXPECT_EQ(recorder.events[0], (json {{"kind", "preference"}, {"key", "maxIcons"}, {"value", 6}}));
    EXPECT_TRUE(recorder.events[1]["value"].is_number_integer());
}

TEST(SettingsModel, CountIsTheLengthOfAListInState)
{
    SettingsModel model;
    // Elements are counted whatever their type, so "a", 1 and null make 3. Null, a number or a
    // missing key counts as 0.
    model.update({{"state", {{"visible", json::array({"a", 1, nullptr})}, {"hidden", nullptr}, {"width", 300}}}});
    EXPECT_EQ(model.count("visible"), 3);
    EXPECT_EQ(model.count("hidden"), 0);
    EXPECT_EQ(model.count("width"), 0);
    EXPECT_EQ(model.count("missing"), 0);
}

// An explicit "always" or "running" settles the text without looking at the state. For other
// policies the app gives way only if `trusted` is boolean true and its own id is detected as
// "present"; failing either, the entry is kept.
TEST(SettingsModel, StatusFollowsPolicyThenTrustThenDetections)
{
    struct Case {
        const char* what;
        std::string policy;
        json state;
        std::string expected;
    };
    // Keyed by "a", the id of the app asked about below; a detection for "b" alone says nothing
    // about it.
    const json present = {{"a", "present"}};
    const Case cases[] = {
        {"always", "always", json::object(), "始终显示在应用栏"},
        {"running", "running", json::object(), "运行时让位给原生入口"},
        {"auto untrusted even when present",
         "auto",
         {{"trusted", false}, {"detections", present}},
         "自动识别 · 保留应用入口"},
        {"trusted as text is not trusted",
         "auto",
         {{"trusted", "true"}, {"detections", present}},
         "自动识别 · 保留应用入口"},
        {"auto trusted present", "auto", {{"trusted", true}, {"detections", present}}, "原生入口可见 · 已让位"},
        {"auto trusted absent",
         "auto",
         {{"trusted", true}, {"detections", {{"b", "present"}}}},
         "自动识别 · 保留应用入口"},
        {"other detection value",
         "auto",
         {{"trusted", true}, {"detections", {{"a", "missing"}}}},
         "自动识别 · 保留应用入口"},
        {"a non-text detection voids the map",
         "auto",
         {{"trusted", true}, {"detections", {{"a", "present"}, {"b", 1}}}},
         "自动识别 · 保留应用入口"},
        {"detections null", "auto", {{"trusted", true}, {"detections", nullptr}}, "自动识别 · 保留应用入口"},
        {"capitalised Always is automatic",
         "Always",
         {{"trusted", true}, {"detections", present}},
         "原生入口可见 · 已让位"},
    };
    for (const auto& c : cases) {
        SettingsModel model;
        model.update({{"state", c.state}});
        EXPECT_EQ(model.status(SettingsApp {"a", "A", "/a", c.policy}), c.expected) << c.what;
    }
}

TEST(SettingsModel, EventsHaveTheirExactShapes)
{
    SettingsModel model;
    Recorder recorder;
    recorder.attach(model);
    const SettingsApp a {"a", "A", "/a", "auto"};
    model.action("import");
    model.appAction("launch", a);
    model.appAction("move", a, -1);
    model.appAction("policy", a, "running");
    model.requestLogin(true);
    const json dict = a.dictionary();
    // The "value" key is there only when a value was passed, and it keeps its type: a number for
    // "move", a text for "policy", a boolean for "login".
    EXPECT_EQ(recorder.events,
              (std::vector<json> {
                  {{"kind", "import"}},
                  {{"kind", "launch"}, {"app", dict}},
                  {{"kind", "move"}, {"app", dict}, {"value", -1}},
                  {{"kind", "policy"}, {"app", dict}, {"value", "running"}},
                  {{"kind", "login"}, {"value", true}},
              }));
    // In contrast to setFlag(), the stored value waits for a later payload, because the host may
    // refuse.
    EXPECT_FALSE(model.login()) << "asking to open at login changes nothing locally";
}

TEST(SettingsModel, EmittingWithoutACallbackIsHarmless)
{
    // No setEmit() call was made, so both the plain action and the local edit must cope with an
    // unset callback.
    SettingsModel model;
    EXPECT_NO_THROW(model.action("quit"));
    EXPECT_NO_THROW(model.setFlag("centered", true));
}
