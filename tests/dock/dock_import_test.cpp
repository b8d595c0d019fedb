// Importing the applications pinned in the Dock.
#include <gtest/gtest.h>

#include "native/dock/app_locator.h"
#include "native/dock/app_scan.h"
#include "native/dock/dock.h"
#include "native/dock/dock_location.h"
#include "native/dock/plist_json.h"
#include "support/dock_fakes.h"

namespace tabulo::dock {
namespace {

using nlohmann::json;
using testing::dataPath;
using testing::DockHome;
using testing::MapLocator;
using testing::MemoryDomain;

// Root of the macOS-like fixture tree. The helpers and tests build bundle paths and expected
// results from it, so the comparisons hold wherever the test data lies.
const std::string mac = dataPath("mac");

// Builds one entry as the import returns it. The policy defaults to "auto"; the tests pass
// "always" for a Finder the import puts in front by itself.
json app(const std::string& id, const std::string& name, const std::string& path, const char* policy = "auto")
{
    return {{"id", id}, {"name", name}, {"path", path}, {"policy", policy}};
}

// The fixture Dock's bundle folders, plus CoreServices where Finder lives.
RootsAppLocator fixtureLocator()
{
    // The second argument stands in for the user's home folder, so the lookup stays inside the
    // fixture tree instead of searching the real home.
    auto roots = bundleRoots(mac, mac + "/home");
    roots.push_back(mac + "/System/Library/CoreServices");
    return RootsAppLocator(roots);
}

// Turns the XML template into a Dock file in the requested format. Both encodings come from the
// same parsed tree, so a difference in the import result can only come from reading the format.
std::string fixtureDock(PlistFormat format)
{
    std::string text = testing::readText(dataPath("dock/persistent-apps.xml.in"));
    // The fixture can't know where the checkout lies, so it carries a marker of five characters
    // where that path belongs. Each round searches from the start again and ends when no marker is
    // left, which needs a path that does not contain the marker itself.
    for (size_t at; (at = text.find("@MAC@")) != std::string::npos;)
        text.replace(at, 5, mac);
    auto file = parsePlist(text);
    return serializePlist(file->root.node, format);
}

// Runs the import against a real file and real bundle folders. Entries keep their Dock order,
// names come from the Dock's labels, and an application whose bundle gives no identifier is known
// by its path, as "App 2" shows.
TEST(DockImport, ImportsPinnedAppsInDockOrderWithFinderFirst)
{
    // Skipped items are listed by label, in order, so the user can be told what was left out. The
    // whole object is compared, which means a new field in the import result has to be added here
    // too.
    const json expected = {
        {"apps",
         {app("com.apple.finder", "Finder", mac + "/System/Library/CoreServices/Finder.app", "always"),
          app("com.apple.Safari", "Safari", mac + "/Applications/Safari.app"),
          app("com.apple.Notes", "备忘录", mac + "/home/Applications/Moved/Notes.app"),
          app("com.apple.TextEdit", "文本编辑", mac + "/Applications/Text Edit.app"),
          app(mac + "/Applications/App 2.app", "App 2", mac + "/Applications/App 2.app")}},
        {"readable", true},
        {"skipped", {"非应用条目", "下载", "未知应用", "国际象棋（已不存在）", "坏链接"}},
        {"sourceCount", 10},
    };
    // The binary and the XML file must give the same result, so one expectation serves both
    // rounds.
    for (auto format : {PlistFormat::Binary, PlistFormat::Xml}) {
        SCOPED_TRACE(format == PlistFormat::Binary ? "binary" : "XML");
        DockHome home;
        home.installBytes(fixtureDock(format));
        PlistFileDomain domain(home.plistPath());
        auto locator = fixtureLocator();
        EXPECT_EQ(dockImport(domain, locator), expected);
    }
}

// Separates "there is no list" from "the list holds nothing usable". Only the missing key makes
// the result unreadable; a value of the wrong type counts as a readable list of 0 items, and
// Finder is still offered.
TEST(DockImport, ReadableAndSourceCountDescribeTheStoredList)
{
    const json finderOnly = {app("com.apple.finder", "Finder", "/finder", "always")};
    struct Case {
        const char* name;
        json values;
        json apps;
        bool readable;
        int sourceCount;
    };
    const Case cases[] = {
        {"no list at all", json::object(), finderOnly, false, 0},
        {"a dictionary instead of a list", {{"persistent-apps", {{"tile-type", "file-tile"}}}}, finderOnly, true, 0},
        {"a text instead of a list", {{"persistent-apps", "Safari"}}, finderOnly, true, 0},
        {"an empty list", {{"persistent-apps", json::array()}}, finderOnly, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryDomain domain(c.values);
        MapLocator locator(std::map<std::string, std::string> {{"com.apple.finder", "/finder"}});
        json result = dockImport(domain, locator);
        EXPECT_EQ(result["apps"], c.apps);
        EXPECT_EQ(result["skipped"], json::array());
        EXPECT_EQ(result["readable"], c.readable);
        EXPECT_EQ(result["sourceCount"], c.sourceCount);
    }
}

// A malformed item must cost only itself, not the items after it. No Finder is expected in the
// result, because the empty locator can't find one.
TEST(DockImport, OddItemsAreSkippedOneByOne)
{
    const std::string safari = mac + "/Applications/Safari.app";
    // Wraps file data in an otherwise valid tile. The extra fields are merged last and replace
    // defaults, so passing a file-label of 3 overwrites "X".
    auto tile = [](json fileData, json extra = json::object()) {
        json data = {{"file-data", std::move(fileData)}, {"file-label", "X"}};
        data.update(extra);
        return json {{"tile-type", "file-tile"}, {"tile-data", data}};
    };
    // Seven items: the first five each break at a deeper level, from the item itself down to a URL
    // that is a number. The sixth is a good Safari tile with an unusable label, and the seventh
    // names the same bundle as a plain path with a trailing slash.
    MemoryDomain domain(
        json {{"persistent-apps",
               {"not an item", 42, json {{"tile-type", "file-tile"}, {"tile-data", "text"}}, tile("file:///x.app"),
                tile({{"_CFURLString", 7}}), tile({{"_CFURLString", "file://" + safari}}, {{"file-label", 3}}),
                tile({{"_CFURLString", safari + "/"}})}}});
    MapLocator nothing;

    json result = dockImport(domain, nothing);

    // Items without a usable file URL are reported under one generic name, even when the tile has
    // the label "X".
    EXPECT_EQ(result["skipped"], json({"非应用条目", "非应用条目", "非应用条目", "非应用条目", "非应用条目"}));
    // The sixth item is kept under a placeholder name. The seventh resolves to the same path, so
    // it is dropped as a duplicate and not reported as skipped; 5 skipped, 1 imported and 1
    // duplicate make the count of 7.
    EXPECT_EQ(result["apps"], json({app("com.apple.Safari", "未知应用", safari)}));
    EXPECT_EQ(result["sourceCount"], 7);
}

TEST(DockImport, PinnedFinderKeepsItsPlaceAndIsNotAddedTwice)
{
    const std::string finder = mac + "/System/Library/CoreServices/Finder.app";
    // Finder is pinned second here, behind Safari, with a localized label and a trailing slash on
    // its URL.
    MemoryDomain domain(json {
        {"persistent-apps",
         {{{"tile-type", "file-tile"},
           {"tile-data",
            {{"file-data", {{"_CFURLString", "file://" + mac + "/Applications/Safari.app/"}}},
             {"file-label", "Safari"}}}},
          {{"tile-type", "file-tile"},
           {"tile-data", {{"file-data", {{"_CFURLString", "file://" + finder + "/"}}}, {"file-label", "访达"}}}}}}});
    MapLocator locator(std::map<std::string, std::string> {{"com.apple.finder", finder}});

    json apps = dockImport(domain, locator)["apps"];

    // Must stop the test on failure, since the next check indexes the second entry. A size of 3
    // would mean Finder had been added again in front.
    ASSERT_EQ(apps.size(), 2u);
    // A pinned Finder keeps the Dock's label and gets the ordinary "auto" policy, unlike the one
    // that is added when none is pinned.
    EXPECT_EQ(apps[1], app("com.apple.finder", "访达", finder));
}

TEST(DockImport, LabelsThatAreNotUtf8AreRepairedSoTheResultEncodes)
{
    DockHome home;
    // The label ends in the single byte E9, which is not valid UTF-8. The URL itself is well
    // formed but names a text file, so the item is skipped and its label ends up in the result.
    home.installBytes("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>persistent-apps</key><array>"
                      "<dict><key>tile-data</key><dict><key>file-data</key><dict><key>_CFURLString</key>"
                      "<string>file:///Users/me/Caf%C3%A9.txt</string></dict><key>file-label</key>"
                      "<string>Caf\xe9</string></dict><key>tile-type</key><string>file-tile</string></dict>"
                      "</array></dict></plist>");
    PlistFileDomain domain(home.plistPath());
    MapLocator nothing;

    json result = dockImport(domain, nothing);

    EXPECT_EQ(result["skipped"], json({"Caf\uFFFD"}));
    // The JSON library throws when it dumps a string that is not UTF-8, so an unrepaired label
    // would fail only here, when the result is sent on.
    EXPECT_NO_THROW(result.dump());
}

// On this machine a moved application is looked up among the installed desktop entries.
TEST(DockImport, FindsAMovedApplicationAmongTheInstalledDesktopEntries)
{
    const std::string xdg = dataPath("xdg");
    // Both variables must be set before the applications are listed below, or the test would see
    // the desktop entries of the machine it runs on.
    testing::EnvOverride dataHome("XDG_DATA_HOME", xdg + "/home");
    testing::EnvOverride dataDirs("XDG_DATA_DIRS", xdg + "/system");
    DockHome home;
    MemoryDomain items(json {{"persistent-apps",
                              {{{"tile-type", "file-tile"},
                                {"tile-data",
                                 {{"bundle-identifier", "firefox.desktop"},
                                  {"file-data", {{"_CFURLString", "file:///Applications/Firefox.app/"}}},
                                  {"file-label", "Firefox"}}}}}}});
    // The in-memory domain only holds the JSON here. It is written out as a real file because the
    // import call below takes no domain and reads the file of the Dock home.
    PlistNode list = jsonToPlist(items.values);
    home.installBytes(serializePlist(list.node, PlistFormat::Binary));

    json result = dockImport(testing::currentApplications());

    // The stored bundle path is of no use here, so the match comes from the bundle identifier, and
    // the path in the result is that of the desktop entry.
    EXPECT_EQ(result["apps"], json({app("firefox.desktop", "Firefox", xdg + "/home/applications/firefox.desktop")}));
    EXPECT_EQ(result["skipped"], json::array());
}

// Covers URLs and plain paths, which follow different rules: a broken URL is refused, while a
// plain path with a stray percent sign is taken literally.
TEST(DockItemPath, ReadsURLsAndPercentEncodedPaths)
{
    struct Case {
        const char* text;
        std::optional<std::string> path;
    };
    // For URLs the host, query and fragment are dropped and escapes decoded, so %E5%A4%87 becomes
    // the one character 备. A raw space, a bad escape, an encoded NUL and bytes that are not UTF-8
    // give no path. A URL with nothing after its host gives an empty path, which is not the same
    // as no path.
    const Case cases[] = {
        {"file:///Applications/Safari.app/", "/Applications/Safari.app"},
        {"file://localhost/Applications/My%20App.app", "/Applications/My App.app"},
        {"file:///Applications/%E5%A4%87%E5%BF%98%E5%BD%95.app?x=1#top", "/Applications/备忘录.app"},
        {"/Applications/My%20App.app/", "/Applications/My App.app"},
        {"/Applications/100%.app", "/Applications/100%.app"},
        {"/Applications/Plain Name.app", "/Applications/Plain Name.app"},
        {"file:///Applications/My App.app", std::nullopt},
        {"file:///Applications/Bad%zz.app", std::nullopt},
        {"file:///Applications/Cut%00Short.app", std::nullopt},
        {"file:///Applications/%FF.app", std::nullopt},
        {"file://", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dockItemPath(c.text), c.path) << c.text;
}

} // namespace
} // namespace tabulo::dock
