// The installed-application scan and the Finder's order of names.
#include <filesystem>

#include <gtest/gtest.h>

#include "base/utf8.h"
#include "native/dock/app_locator.h"
#include "native/dock/app_scan.h"
#include "native/dock/dock.h"
#include "native/dock/finder_order.h"
#include "support/dock_fakes.h"

namespace tabulo::dock {
namespace {

using nlohmann::json;
using testing::dataPath;
using testing::EnvOverride;
using testing::MapLocator;
using testing::ScratchDir;

// Builds the object expected from the scan for one application. Whole objects are compared, so a
// field added to or dropped from the scan's output fails the tests that use this. The policy is
// "auto" unless a test passes another, as for the appended Finder.
json app(const std::string& id, const std::string& name, const std::string& path, const char* policy = "auto")
{
    return {{"id", id}, {"name", name}, {"path", path}, {"policy", policy}};
}

// Only the name varies here. An entry's id comes from where its file lies below the root, not from
// this text.
void writeEntry(const std::string& path, const std::string& name)
{
    testing::writeText(path, "[Desktop Entry]\nType=Application\nExec=true\nName=" + name + "\n");
}

TEST(FinderOrder, FollowsTheLocaleWithoutCaseAndDigitRunsByValue)
{
    struct Case {
        const char* locale;
        const char* a;
        const char* b;
        int order;
    };
    // The order column is the sign expected of compare(a, b). In "v1.9" against "v1.10" the runs 9
    // and 10 are compared as numbers, where comparing characters would put "1" before "9". The x
    // row holds about 10^20, beyond the 1.8 * 10^19 that 64 bits reach, so digit runs cannot be
    // turned into machine integers. Bytes that are not UTF-8 must still get an order: there the
    // longer text comes after its own prefix.
    const Case cases[] = {
        {"en_US", "App 2", "App 10", -1},
        {"en_US", "Alpha", "zeta", -1},
        {"en_US", "safari", "Safari", 0},
        {"en_US", "v1.9", "v1.10", -1},
        {"en_US", "x99999999999999999999", "x100000000000000000000", -1},
        {"en_US", "", "a", -1},
        {"en_US", "App", "App 2", -1},
        {"en_US", "\xff\xfe", "\xff", 1},
        {"fr_FR", "Éclair", "Zeta", -1},
        {"fr_FR", "Émile", "émile", 0},
        {"fr_FR", "Äpfel", "Zoo", -1},
        {"fr_FR", "cote", "côte", -1},
        {"fr_FR", "Écran 9", "écran 10", -1},
        // Pinyin: běi before zhōng, though 中 comes first by code point.
        {"zh_CN", "北京", "中文", -1},
        {"zh_CN", "北京", "Zeta", -1},
        {"zh_CN", "应用 2", "应用 10", -1},
    };
    for (const auto& c : cases) {
        const FinderOrder order(c.locale);
        EXPECT_EQ(order.compare(c.a, c.b), c.order) << c.locale << ": " << c.a << " vs " << c.b;
        // Swapping the arguments must negate the result, with 0 staying 0. A sort relies on this;
        // a comparison that contradicts itself has no defined order.
        EXPECT_EQ(order.compare(c.b, c.a), -c.order) << c.locale << ": " << c.b << " vs " << c.a;
    }
}

TEST(InstalledApps, SortInTheGivenLocale)
{
    ScratchDir dir;
    // The bundles are empty folders without an Info.plist, so each is listed under its folder's
    // name with ".app" cut off.
    for (const char* name : {"Zeta", "中文", "Éclair", "北京"})
        std::filesystem::create_directories(dir / ("a/" + std::string(name) + ".app"));
    MapLocator nothing;
    // Keeps the names in list order and drops the rest, as ids and paths hold the scratch folder's
    // changing location.
    const auto names = [](const json& apps) {
        std::vector<std::string> out;
        for (const auto& app : apps)
            out.push_back(app["name"]);
        return out;
    };
    // French leaves Chinese names in code-point order; Chinese puts them first, by their reading.
    EXPECT_EQ(names(installedApps({dir / "a"}, nothing, "fr_FR")),
              (std::vector<std::string> {"Éclair", "Zeta", "中文", "北京"}));
    EXPECT_EQ(names(installedApps({dir / "a"}, nothing, "zh_CN")),
              (std::vector<std::string> {"北京", "中文", "Éclair", "Zeta"}));
}

TEST(InstalledApps, BundleRootsFirstWinsSortedWithFinderAppended)
{
    const std::string mac = dataPath("mac");
    const std::string finder = mac + "/System/Library/CoreServices/Finder.app";
    // The map knows the Finder's identifier and nothing else; the appended entry takes its path
    // from here.
    MapLocator locator(std::map<std::string, std::string> {{"com.apple.finder", finder}});

    json apps = installedApps(bundleRoots(mac, mac + "/home"), locator);

    const std::string a = mac + "/Applications/";
    // A bundle without a readable identifier takes its path as id, as Alpha does. The appended
    // Finder stands at its sorted place between Calculator and Notes, not at the end, and carries
    // the policy "always". "App 2" precedes "App 10" by number, and "zeta" comes last by letter,
    // not by its lower case.
    const json expected = {
        app(a + "Alpha.app", "Alpha", a + "Alpha.app"),
        app(a + "App 2.app", "App 2", a + "App 2.app"),
        app(a + "App 10.app", "App 10", a + "App 10.app"),
        app("com.apple.calculator", "Calculator", mac + "/System/Applications/Calculator.app"),
        app("com.apple.finder", "Finder", finder, "always"),
        app("com.apple.Notes", "Notes", mac + "/home/Applications/Moved/Notes.app"),
        app("com.apple.Safari", "Safari", a + "Safari.app"),
        app("com.apple.Terminal", "Terminal", a + "Utilities/Terminal.app"),
        app("com.apple.TextEdit", "Text Edit", a + "Text Edit.app"),
        app(a + "zeta.app", "zeta", a + "zeta.app"),
    };
    EXPECT_EQ(apps, expected);
}

TEST(InstalledApps, FinderFoundInTheFoldersIsNotAddedTwice)
{
    const std::string mac = dataPath("mac");
    // The locator's path differs from the scanned one on purpose: the result shows that the bundle
    // found in the folder wins, and that it keeps the policy "auto" instead of the "always" an
    // appended Finder gets.
    MapLocator locator(std::map<std::string, std::string> {{"com.apple.finder", "/elsewhere/Finder.app"}});
    json apps = installedApps({mac + "/System/Library/CoreServices"}, locator);
    EXPECT_EQ(apps, json({app("com.apple.finder", "Finder", mac + "/System/Library/CoreServices/Finder.app")}));
}

TEST(InstalledApps, DesktopEntriesComeOnlyFromTheXdgFolders)
{
    const std::string xdg = dataPath("xdg");
    EnvOverride dataHome("XDG_DATA_HOME", xdg + "/home");
    // The middle folder is relative, which the XDG rules say to ignore. The last ends in a slash,
    // and the paths expected below it still hold a single slash before "applications".
    EnvOverride dataDirs("XDG_DATA_DIRS", xdg + "/system:relative/ignored:" + xdg + "/extra/");

    json apps = installedApps(testing::currentApplications());

    const std::string sys = xdg + "/system/applications/";
    // An id is the path below "applications" with each slash turned into a dash:
    // kde/konsole.desktop becomes kde-konsole.desktop. It therefore differs from konsole.desktop
    // in the extra folder, and both are listed. "item 2" comes before "Item 10" since case is
    // ignored and 2 is less than 10.
    const json expected = {
        app("calendar.desktop", "Calendar", sys + "calendar.desktop"),
        app("firefox.desktop", "Firefox (mine)", xdg + "/home/applications/firefox.desktop"),
        app("item2.desktop", "item 2", sys + "item2.desktop"),
        app("item10.desktop", "Item 10", sys + "item10.desktop"),
        app("kde-konsole.desktop", "Konsole", sys + "kde/konsole.desktop"),
        app("konsole.desktop", "Konsole Extra", xdg + "/extra/applications/konsole.desktop"),
    };
    EXPECT_EQ(apps, expected);
    for (const auto& entry : apps)
        EXPECT_TRUE(entry["path"].get<std::string>().starts_with(xdg)) << entry.dump();
}

TEST(InstalledApps, DefaultXdgFoldersFollowHome)
{
    // The new home is empty, so the first root expected below does not exist: applicationRoots
    // names folders without checking that they are there.
    ScratchDir home;
    EnvOverride homeVar("HOME", home.path());
    EnvOverride dataHome("XDG_DATA_HOME", std::nullopt);
    EnvOverride dataDirs("XDG_DATA_DIRS", std::nullopt);
    EXPECT_EQ(applicationRoots(),
              (std::vector<std::string> {home / ".local/share/applications", "/usr/local/share/applications",
                                         "/usr/share/applications"}));
}

TEST(InstalledApps, SymlinkLoopsDanglingLinksAndMissingRootsAreSkipped)
{
    ScratchDir dir;
    const std::string root = dir / "applications";
    writeEntry(root + "/real.desktop", "Real");
    std::filesystem::create_directories(root + "/sub");
    // ".." is read relative to sub, so the link leads back to the root. A walk that followed it
    // would meet real.desktop again as sub/loop/real.desktop, and so on without end.
    std::filesystem::create_directory_symlink("..", root + "/sub/loop");
    // A link to a file, unlike one to a folder, is followed: it is listed beside its target, with
    // the target's name but its own path and id.
    std::filesystem::create_symlink(root + "/real.desktop", root + "/sub/linked.desktop");
    std::filesystem::create_symlink(root + "/nowhere.desktop", root + "/dangling.desktop");
    testing::writeText(dir / "plain-file", "not a folder");
    MapLocator nothing;

    // The two unusable roots come first, so stopping at either would leave the list empty. The
    // good root is given twice, and its second pass must add nothing.
    json apps = installedApps({dir / "missing", dir / "plain-file", root, root}, nothing);

    EXPECT_EQ(apps,
              json({app("real.desktop", "Real", root + "/real.desktop"),
                    app("sub-linked.desktop", "Real", root + "/sub/linked.desktop")}));
}

// Names from the file system are bytes: one that is not UTF-8 neither hides the others nor loses
// the bytes its file is opened by.
TEST(InstalledApps, NamesThatAreNotUtf8AreListedBesideTheOthersAndStillOpen)
{
    ScratchDir dir;
    const std::string root = dir / "applications";
    // The byte 0xE9 opens a three-byte sequence in UTF-8, and the dot after it cannot continue
    // one. The dot also ends the hex escape in the source; a hex digit there would be taken into
    // it.
    const std::string bad = root + "/caf\xe9.desktop";
    writeEntry(bad, "Cafe");
    writeEntry(root + "/ok.desktop", "Okay");
    std::filesystem::create_directories(dir / "Apps/Caf\xe9.app");
    MapLocator nothing;

    const json apps = installedApps({root, dir / "Apps"}, nothing, "en_US");

    // A plain dump() throws on text that is not UTF-8, so the failure message replaces bad bytes
    // and can still be printed.
    ASSERT_EQ(apps.size(), 3u) << apps.dump(-1, ' ', false, json::error_handler_t::replace);
    EXPECT_NO_THROW(apps.dump()) << "every text is valid UTF-8";
    // Gives null when no entry has the name. Calling value() on null throws, so a missing entry
    // fails the test.
    const auto named = [&](const std::string& name) {
        for (const auto& entry : apps)
            if (entry["name"] == name)
                return entry;
        return json();
    };
    EXPECT_EQ(named("Okay"), app("ok.desktop", "Okay", root + "/ok.desktop"));
    const json entry = named("Cafe");
    // The JSON holds id and path as valid UTF-8 text, and pathBytes turns them back into the file
    // system's bytes. Use that text directly as a path and the file may not be found.
    EXPECT_EQ(base::pathBytes(entry.value("id", "")), "caf\xe9.desktop");
    EXPECT_EQ(base::pathBytes(entry.value("path", "")), bad);
    EXPECT_TRUE(std::filesystem::is_regular_file(base::pathBytes(entry.value("path", ""))));
    // A bundle's name comes from its path: shown with the byte replaced, opened by the bytes.
    EXPECT_EQ(base::pathBytes(named("Caf\uFFFD").value("path", "")), dir / "Apps/Caf\xe9.app");
}

TEST(InstalledApps, AnInfoPlistThatExpandsPastTheLimitLeavesTheBundleNamedByItsPath)
{
    // Shared references that read as gigabytes: the walk must neither crash nor swell.
    ScratchDir dir;
    std::filesystem::create_directories(dir / "Apps/Shared.app/Contents");
    testing::writeText(dir / "Apps/Shared.app/Contents/Info.plist",
                       testing::readText(dataPath("dock/shared-references-info.plist")));
    MapLocator locator;
    // No identifier is read from the oversized plist, so the scan below falls back to the bundle's
    // path as id and its folder name as name.
    EXPECT_EQ(bundleIdentifierAt(dir / "Apps/Shared.app"), std::nullopt);
    EXPECT_EQ(installedApps({dir / "Apps"}, locator, "en_US"),
              json::array({app(dir / "Apps/Shared.app", "Shared", dir / "Apps/Shared.app")}));
}

TEST(InstalledApps, EqualNamesKeepTheOrderTheyWereFoundIn)
{
    ScratchDir dir;
    // The names differ only in case and so compare as equal. Folder b is scanned first although a
    // precedes it by letter, so sorting ties by path would swap the last two results. Both stay in
    // the list because their ids, being their paths, differ.
    std::filesystem::create_directories(dir / "b/Same.app");
    std::filesystem::create_directories(dir / "a/same.app");
    std::filesystem::create_directories(dir / "a/Other.app");
    MapLocator nothing;

    json apps = installedApps({dir / "b", dir / "a"}, nothing);

    ASSERT_EQ(apps.size(), 3u);
    EXPECT_EQ(apps[0]["name"], "Other");
    EXPECT_EQ(apps[1]["path"], dir / "b/Same.app");
    EXPECT_EQ(apps[2]["path"], dir / "a/same.app");
}

// Lookups by identifier follow the catalog: an entry asking not to be listed (NoDisplay) is still
// installed and found; one marked Hidden counts as deleted.
TEST(AppLocator, FindsBundlesAndEntriesButNotHiddenOnes)
{
    const std::string mac = dataPath("mac");
    const std::string xdg = dataPath("xdg");
    // One locator serves both kinds of root, folders of desktop entries and folders of bundles.
    // The home folder of entries stands before the system one, and firefox.desktop is expected
    // from it.
    RootsAppLocator locator({xdg + "/home/applications", xdg + "/system/applications", mac + "/home/Applications"});
    EXPECT_EQ(locator.locate("com.apple.Notes"), mac + "/home/Applications/Moved/Notes.app");
    EXPECT_EQ(locator.locate("firefox.desktop"), xdg + "/home/applications/firefox.desktop");
    EXPECT_EQ(locator.locate("editor.desktop"), xdg + "/home/applications/editor.desktop");
    EXPECT_EQ(locator.locate("gone.desktop"), std::nullopt);
    EXPECT_EQ(locator.locate("com.apple.Chess"), std::nullopt);
}

} // namespace
} // namespace tabulo::dock
