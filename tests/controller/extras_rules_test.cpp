// The menu-bar entry scan's rules: candidates, the band on every screen, the value per application.
#include <gtest/gtest.h>

#include "native/controller/extras_rules.h"
#include "support/fakes.h"
#include "support/tray_fakes.h"

namespace tabulo::testing {
namespace {

constexpr int32_t pid = 10;
// The top bands of a 1440×900 primary and of a taller 1920×1080 screen to its right, bottoms
// aligned: the second screen's top lies 180 points above the primary's.
const std::vector<Rect> screens {{0, 0, 1440, 42}, {1440, -180, 1920, 42}};

TrayItem changed(TrayItem item, const std::function<void(TrayItem&)>& change)
{
    change(item);
    return item;
}

TEST(ExtrasRules, AnItemCountsOnlyWhenShownPressableAndWhollyInsideSomeScreensBand)
{
    const struct {
        const char* name;
        TrayItem item;
        bool counts;
    } cases[] = {
        {"at the top of the primary screen", trayIcon(pid, 1400, 2), true},
        {"at the top of the secondary screen", trayIcon(pid, 1500, -178), true},
        {"its bottom on the band's lower edge", trayIcon(pid, 1400, 22), true},
        {"reaching one point below the band", trayIcon(pid, 1400, 23), false},
        {"at the secondary's height but above the primary", trayIcon(pid, 100, -178), false},
        {"straddling the two screens", trayIcon(pid, 1430, 2), false},
        {"hidden", changed(trayIcon(pid, 1400, 2), [](TrayItem& i) { i.hidden = true; }), false},
        {"zero wide", trayIcon(pid, 1400, 2, 0, 20), false},
        {"zero high", trayIcon(pid, 1400, 2, 20, 0), false},
        {"taking no presses", changed(trayIcon(pid, 1400, 2), [](TrayItem& i) { i.pressable = false; }), false},
        {"with no readable position", changed(trayIcon(pid, 1400, 2), [](TrayItem& i) { i.y.reset(); }), false},
        {"with no readable size", changed(trayIcon(pid, 1400, 2), [](TrayItem& i) { i.height.reset(); }), false},
        {"of another process", trayIcon(pid + 1, 1400, 2), false},
        {"of an unknown process", changed(trayIcon(pid, 1400, 2), [](TrayItem& i) { i.processIdentifier.reset(); }),
         false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(itemQualifies(c.item, pid, screens), c.counts) << c.name;
        EXPECT_EQ(detectionFor({c.item}, pid, screens), c.counts ? "present" : "unknown") << c.name;
    }
    EXPECT_FALSE(itemQualifies(trayIcon(pid, 0, 0), pid, {})) << "no screens, no band";
}

TEST(ExtrasRules, NoItemsIsAbsentAndOneQualifyingItemAmongOthersIsPresent)
{
    EXPECT_EQ(detectionFor({}, pid, screens), "absent");
    const TrayItem low = trayIcon(pid, 1400, 400);
    EXPECT_EQ(detectionFor({low, trayIcon(pid, 1300, 2), low}, pid, screens), "present");
}

TEST(ExtrasRules, EachBandIsMeasuredFromTheTopOfItsOwnScreen)
{
    // A primary 300 pixels down the root window, a second monitor at the root's top left.
    FakeScreens layout("1920x1080+0+300,1280x1024+1920+0");
    const std::vector<Rect> bands = layout.topBands(menuBarBandHeight);
    EXPECT_EQ(bands, (std::vector<Rect> {{0, 300, 1920, 42}, {1920, 0, 1280, 42}}));
    EXPECT_TRUE(itemQualifies(trayIcon(pid, 1800, 302), pid, bands)) << "at the top of the primary";
    EXPECT_FALSE(itemQualifies(trayIcon(pid, 0, 0), pid, bands)) << "at the root's top left, on no monitor";
    EXPECT_TRUE(itemQualifies(trayIcon(pid, 1930, 2), pid, bands)) << "at the top of the second";
}

TEST(ExtrasRules, CandidatesAreRegularAppsAndPinnedBackgroundOnesButNeverThisProcess)
{
    const std::vector<RunningApp> running {
        runningApp("1|own.desktop|/apps/own|Own"),
        runningApp("2|editor.desktop|/apps/editor|Editor"),
        runningApp("3|sync.desktop|/apps/sync|Sync|accessory"), // pinned by identifier
        runningApp("4|helper.desktop|/apps/helper|Helper|accessory"), // not pinned
        runningApp("5|other.desktop|/apps/pinned-path|Other|accessory"), // only its path is pinned
        runningApp("6||/usr/bin/xterm|xterm"), // no identifier: the path is the key
        runningApp("7|||nothing"), // neither: an empty key
    };
    const std::vector<AppEntry> pinned {{"sync.desktop", "Sync", "/apps/sync", "auto"},
                                        {"elsewhere", "Else", "/apps/pinned-path", "auto"}};
    EXPECT_EQ(
        scanCandidates(running, pinned, 1),
        (std::vector<ScanCandidate> {{2, "editor.desktop"}, {3, "sync.desktop"}, {6, "/usr/bin/xterm"}, {7, ""}}));

    // The editor's windows come from processes 2 and 9 (and, oddly, this one): 9 is asked under
    // the editor's key too; never this process, and nothing for applications not scanned.
    EXPECT_EQ(scanCandidates(running, pinned, 1, {{2, {2, 9, 1}}, {4, {4, 8}}}),
              (std::vector<ScanCandidate> {
                  {2, "editor.desktop"}, {9, "editor.desktop"}, {3, "sync.desktop"}, {6, "/usr/bin/xterm"}, {7, ""}}));
}

// An icon owned by another process of the same application counts for it.
TEST(ExtrasRules, AnItemOfAnotherProcessOfTheApplicationCounts)
{
    FakeTray tray;
    tray.icons[9] = {trayIcon(9, 1400, 2)};
    const std::vector<RunningApp> running {runningApp("2|editor.desktop|/apps/editor|Editor")};
    EXPECT_EQ(scanTrayItems(scanCandidates(running, {}, 1, {{2, {2, 9}}}), screens, tray),
              (Detections {{"editor.desktop", "present"}}));
    EXPECT_EQ(scanTrayItems(scanCandidates(running, {}, 1), screens, tray), (Detections {{"editor.desktop", "absent"}}))
        << "without knowing the second process";
}

TEST(ExtrasRules, ProcessesOfOneApplicationKeepPresentUnlessAReadFails)
{
    FakeTray tray;
    tray.icons[1] = {trayIcon(1, 1400, 2)};
    tray.icons[3] = {trayIcon(3, 1400, 2)};
    tray.silent = {4, 5};
    const Detections found = scanTrayItems({{1, "a"},
                                            {2, "a"}, // present, then absent: stays present
                                            {3, "b"},
                                            {4, "b"}, // present, then a failed read: unknown
                                            {5, "c"},
                                            {6, "c"}, // failed, then absent
                                            {7, ""}}, // no key: never asked
                                           screens, tray);
    EXPECT_EQ(found, (Detections {{"a", "present"}, {"b", "unknown"}, {"c", "absent"}}));
    EXPECT_EQ(tray.asked, (std::vector<int32_t> {1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(tray.timeouts, std::vector<double>(6, 0.12)) << "each application's read is bounded";
}

} // namespace
} // namespace tabulo::testing
