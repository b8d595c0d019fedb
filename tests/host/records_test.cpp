// Decoding of the records the native side sends: keys in any letter case, raw event values,
// wrong types reported while the rest still decodes; the bundle folder of an executable.
#include <gtest/gtest.h>

#include "host/desktop.h"
#include "tests/support/result_text.h"

using config::App;
using nlohmann::json;

TEST(Records, EventsKeepTheirOrderAndRawValues)
{
    // The keys ID, Kind and KEY differ in letter case from the others, and the unknown member
    // `extra` is passed over without an error.
    const json data = json::parse(R"([
        {"kind": "move", "app": {"ID": "com.a", "Name": "A", "path": "/A.app"}, "value": -1},
        {"Kind": "preference", "KEY": "maxIcons", "value": {"n": [1, "x"]}},
        {"kind": "error", "message": "坏了", "value": null, "extra": 5},
        {"kind": "settings"}
    ])");
    std::vector<host::NativeEvent> events;
    ASSERT_EQ(errorText(host::decodeEvents(data, events)), "");
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].Kind, "move");
    // The missing policy stays empty here; decoding doesn't put "auto" in its place.
    EXPECT_EQ(events[0].App, (App {"com.a", "A", "/A.app", ""}));
    EXPECT_EQ(events[0].Value, "-1");
    EXPECT_EQ(events[1].Key, "maxIcons");
    // Parsed again before comparing, because the raw text may be spaced differently from the
    // source.
    EXPECT_EQ(json::parse(events[1].Value), data[1]["value"]);
    EXPECT_EQ(events[2].Message, "坏了");
    // An explicit null is kept as the text null while an absent value is empty, so the receiver
    // can tell the two apart.
    EXPECT_EQ(events[2].Value, "null");
    EXPECT_EQ(events[3].App, App {}) << "absent app: all fields empty";
    EXPECT_EQ(events[3].Value, "") << "absent value: empty";
}

TEST(Records, WrongTypesAreErrors)
{
    // Each text names the member by its place in the response.
    const std::vector<std::pair<json, std::string>> eventCases = {
        {json {{"kind", "pin"}}, "events 应为列表，实际为对象"},
        {json::array({{{"kind", "pin"}}, {{"kind", 3}}}), "events[1].kind 应为文本，实际为数字 3"},
        {json::array({{{"kind", "pin"}, {"app", "A"}}}), R"(events[0].app 应为应用对象，实际为文本 "A")"},
        {json::array({{{"app", {{"name", false}}}}}), "events[0].app.name 应为文本，实际为布尔值 false"},
        {json::array({"pin"}), R"(events[0] 应为事件对象，实际为文本 "pin")"},
    };
    for (const auto& [data, text] : eventCases) {
        std::vector<host::NativeEvent> events;
        EXPECT_EQ(errorText(host::decodeEvents(data, events)), text);
    }
    std::vector<host::NativeEvent> none;
    // A null in place of the list means "no events" and isn't a wrong type.
    EXPECT_EQ(errorText(host::decodeEvents(json(), none)), "");
    EXPECT_TRUE(none.empty());

    host::Snapshot s;
    s.DockStatus = "before";
    // Two members are wrong here: trusted is a text, and detections holds a number where
    // Detections maps text to text. The report names trusted alone.
    const json snapshot = {{"trusted", "yes"},
                           {"width", 12.5},
                           {"visible", json::array({{{"name", "A"}}})},
                           {"dockStatus", nullptr},
                           {"detections", {{"com.a", 1}}}};
    EXPECT_EQ(errorText(host::decodeSnapshot(snapshot, s)), R"(snapshot.trusted 应为布尔值，实际为文本 "yes")");
    EXPECT_FALSE(s.Trusted);
    EXPECT_EQ(s.Width, 12.5) << "members after a wrong one still decode";
    ASSERT_TRUE(s.Visible);
    EXPECT_EQ(s.Visible->at(0).Name, "A");
    EXPECT_EQ(s.DockStatus, "before") << "null leaves a value unchanged";

    // Starts filled, so the successful decode below shows that the list is replaced and not added
    // to.
    std::vector<App> apps {App {"x", "X", "/X", "auto"}};
    EXPECT_EQ(errorText(host::decodeApps(json {{"name", "A"}}, apps)), "apps 应为应用列表，实际为对象");
    ASSERT_EQ(errorText(host::decodeApps(json::array({{{"NAME", "B"}, {"policy", "always"}}}), apps)), "");
    EXPECT_EQ(apps, (std::vector<App> {App {"", "B", "", "always"}}));
}

// Unlike dockStatus above, which null leaves alone, these optional lists are reset by null, so
// that "no list" can be told from an empty one.
TEST(Records, NullEmptiesAListThatWasFilled)
{
    host::Snapshot s;
    s.Running = std::vector<App> {App {}};
    s.Detections = std::map<std::string, std::string> {{"a", "b"}};
    ASSERT_EQ(errorText(host::decodeSnapshot(json {{"running", nullptr}, {"detections", nullptr}}, s)), "");
    EXPECT_FALSE(s.Running);
    EXPECT_FALSE(s.Detections);
}

// Going up three levels drops the file name, MacOS and Contents. The climb stops at the root, so
// /a/b also gives /, and a bare file name has no folder to climb and gives the current one.
TEST(Records, BundleFolderIsThreeLevelsAboveTheExecutable)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/Applications/Tolvane.app/Contents/MacOS/tabulo", "/Applications/Tolvane.app"},
        {"/opt/build/Tolvane.app/Contents/MacOS/tabulo", "/opt/build/Tolvane.app"},
        {"/Contents/MacOS/tabulo", "/"},
        {"/a/b", "/"},
        {"tabulo", "."},
    };
    for (const auto& [exe, bundle] : cases)
        EXPECT_EQ(host::bundlePathOf(exe), bundle) << exe;
}
