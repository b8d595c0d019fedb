// A compositor's window events turned into client windows: wlroots' pieces-then-done and KDE
// Plasma's recorded event sequences, replayed without a compositor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "native/platform/wayland/plasma_window_events.h"
#include "native/platform/wayland/toplevel_list.h"
#include "native/platform/window_images.h"

namespace tabulo {
namespace {

// Feeds scripted window events to ToplevelList, directly or through PlasmaWindowEvents, which
// writes to the list it is given, and checks what windows(), active() and take() then report.
// take() hands over the changes gathered since the last call and clears them, so tests also call
// it to drop changes they are not about. Plasma sequences are tables of PlasmaEvent that replay()
// sends in order, and three tests begin from the same recorded start. The choice of window image
// offer is tested apart, from lists of global names.
std::vector<std::string> classes(const ToplevelList& list)
{
    std::vector<std::string> out;
    for (const ClientWindow& w : list.windows())
        out.push_back(w.identity.windowClass + "|" + w.identity.title);
    return out;
}

// Setters only collect: the window appears, and its changes are reported, once commit() is called.
// Each later round sets one property, commits and looks at the flags that come out.
TEST(ToplevelList, AWindowShowsAtDoneAndChangesCountOnce)
{
    ToplevelList list;
    const uint32_t a = list.add();
    list.setAppId(a, "foot");
    list.setTitle(a, "shell");
    EXPECT_TRUE(list.windows().empty()) << "nothing shows before its state is complete";
    EXPECT_FALSE(list.take().any());
    list.commit(a);
    ASSERT_EQ(classes(list), (std::vector<std::string> {"foot|shell"}));
    EXPECT_TRUE(list.windows()[0].normal);
    // This protocol path supplies no process id, and 0 stands for unknown.
    EXPECT_EQ(list.windows()[0].pid, 0);
    WindowChanges first = list.take();
    EXPECT_TRUE(first.list && first.identity);
    // Kept to tell the two later rounds apart: a title must leave this number as it is, an
    // application id must change it.
    const uint64_t version = list.windows()[0].identityVersion;

    // A new title is no new identity: the window is not matched again.
    list.setTitle(a, "vim");
    list.commit(a);
    WindowChanges renamed = list.take();
    EXPECT_TRUE(renamed.title);
    EXPECT_FALSE(renamed.identity || renamed.list);
    EXPECT_EQ(list.windows()[0].identityVersion, version);

    // The title stays "vim", so the identity change can only come from the application id.
    list.setAppId(a, "org.codeberg.dnkl.foot");
    list.commit(a);
    EXPECT_TRUE(list.take().identity);
    EXPECT_NE(list.windows()[0].identityVersion, version);
}

// windows() runs from the bottom of the stack to the top, so back() is the front-most window. The
// test moves the focus from `b` to `a`, gives `a` a dialog, then closes `a` while it is active.
TEST(ToplevelList, ActivationStacksAndParentsAndClosing)
{
    ToplevelList list;
    const uint32_t a = list.add();
    list.setAppId(a, "a");
    list.commit(a);
    const uint32_t b = list.add();
    list.setAppId(b, "b");
    list.setState(b, {.activated = true});
    list.commit(b);
    EXPECT_EQ(list.active(), b);
    // Activated, `a` comes to the top (the end); `b` loses the focus.
    list.setState(a, {.activated = true});
    list.commit(a);
    // An empty state clears the earlier activation. It arrives after `a` was activated and must
    // not take the focus from `a`.
    list.setState(b, {});
    list.commit(b);
    EXPECT_EQ(list.windows().back().window, a);
    EXPECT_EQ(list.active(), a);

    const uint32_t dialog = list.add();
    list.setAppId(dialog, "a");
    list.setParent(dialog, a);
    list.commit(dialog);
    EXPECT_FALSE(list.windows().back().normal) << "a window with a parent is its dialog";
    // Drops everything up to the dialog, so the flags read next belong to the closing alone.
    list.take();

    list.remove(a);
    WindowChanges closed = list.take();
    // One removal raises both flags because the window that went was also the active one.
    EXPECT_TRUE(closed.list && closed.active);
    // No other window inherits the focus: 0 means none until an activation arrives.
    EXPECT_EQ(list.active(), 0u);
    EXPECT_EQ(list.parentOf(dialog), 0u) << "the parent that went is forgotten";
    // Events for a window that is gone, or was never announced, change nothing.
    list.setTitle(a, "late");
    list.commit(a);
    list.commit(999);
    // `b` and the dialog remain. The late title, the commit for `a` and the commit for 999 neither
    // bring a window back nor add one.
    EXPECT_EQ(list.windows().size(), 2u);
    EXPECT_FALSE(list.take().any());
}

TEST(ToplevelList, OutputsEnteredAndLeft)
{
    ToplevelList list;
    const uint32_t a = list.add();
    list.enterOutput(a, 1);
    list.enterOutput(a, 2);
    // Entering the same output twice must be kept once, or the list would read 1, 2, 2.
    list.enterOutput(a, 2);
    list.commit(a);
    EXPECT_EQ(list.outputsOf(a), (std::vector<uintptr_t> {1, 2}));
    list.leaveOutput(a, 1);
    // A vanished output is removed without naming a window, so no leave event is needed for it.
    list.outputGone(2);
    EXPECT_TRUE(list.outputsOf(a).empty());
}

// One recorded Plasma event: which, for which announced window (its index), and its arguments.
struct PlasmaEvent {
    std::string name;
    // Counts announcements from 0 in the order of the `window_with_uuid` events, not the id the
    // list gives out.
    int window = 0;
    std::string text {};
    // Holds the state bits, the process id or the parent, depending on the name. A parent counts
    // from 1 so that 0 can mean none: in the start below, 2 makes the second window, Dolphin, the
    // parent of the third.
    uint32_t number = 0;
};

// Replays events as KWin sends them: the announcement, the first state, then `initial_state`.
void replay(PlasmaWindowEvents& events, const std::vector<PlasmaEvent>& recorded, std::vector<uint32_t>& ids)
{
    // New ids are appended to the caller's vector, so a second call with the same vector can go on
    // naming windows from the first.
    for (const PlasmaEvent& e : recorded) {
        if (e.name == "window_with_uuid") {
            ids.push_back(events.announced());
            continue;
        }
        // at() throws for an event whose window was not announced yet, so a table in the wrong
        // order fails instead of reaching another window.
        const uint32_t id = ids.at(size_t(e.window));
        if (e.name == "title_changed")
            events.titleChanged(id, e.text.c_str());
        else if (e.name == "app_id_changed")
            events.appIdChanged(id, e.text.c_str());
        else if (e.name == "state_changed")
            events.stateChanged(id, e.number);
        else if (e.name == "pid_changed")
            events.pidChanged(id, e.number);
        else if (e.name == "parent_window")
            events.parentWindow(id, e.number ? ids.at(e.number - 1) : 0);
        else if (e.name == "virtual_desktop_entered")
            events.virtualDesktopEntered(id, e.text.c_str());
        else if (e.name == "virtual_desktop_left")
            events.virtualDesktopLeft(id, e.text.c_str());
        else if (e.name == "initial_state")
            events.initialState(id);
        else if (e.name == "unmapped")
            events.unmapped(id);
        else
            ADD_FAILURE() << "unknown event " << e.name;
    }
}

// For a sequence that starts from nothing: the ids come back in announcement order.
std::vector<uint32_t> replay(PlasmaWindowEvents& events, const std::vector<PlasmaEvent>& recorded)
{
    std::vector<uint32_t> ids;
    replay(events, recorded, ids);
    return ids;
}

// A Konsole window and a Dolphin window with its dialog, as KWin 5.27 announces them.
const std::vector<PlasmaEvent> plasmaStart = {
    {"window_with_uuid"},
    {"title_changed", 0, "~ : bash — Konsole"},
    {"app_id_changed", 0, "org.kde.konsole"},
    {"pid_changed", 0, "", 4242},
    {"virtual_desktop_entered", 0, "d1b3"},
    {"state_changed", 0, "", 0x1 | 0x100 | 0x200 | 0x8000},
    {"initial_state", 0},
    {"window_with_uuid"},
    {"title_changed", 1, "Home — Dolphin"},
    {"app_id_changed", 1, "org.kde.dolphin"},
    {"pid_changed", 1, "", 4300},
    {"state_changed", 1, "", 0x2 | 0x40},
    {"initial_state", 1},
    {"window_with_uuid"},
    {"title_changed", 2, "Copying"},
    {"app_id_changed", 2, "org.kde.dolphin"},
    {"pid_changed", 2, "", 4300},
    {"parent_window", 2, "", 2},
    {"state_changed", 2, "", 0x1000},
    {"initial_state", 2},
};

// Checks the whole path from the recorded start to the list: three announcements give three
// windows, in the order announced.
TEST(PlasmaWindowEvents, RecordedStartGivesWindowsWithProcessStatesAndDesktops)
{
    ToplevelList list;
    PlasmaWindowEvents events(list);
    const std::vector<uint32_t> ids = replay(events, plasmaStart);
    ASSERT_EQ(list.windows().size(), 3u);

    const ClientWindow& konsole = list.windows()[0];
    EXPECT_EQ(konsole.identity.windowClass, "org.kde.konsole");
    EXPECT_EQ(konsole.identity.title, "~ : bash — Konsole");
    EXPECT_EQ(konsole.pid, 4242) << "KDE names the process: the process steps of the rule run";
    EXPECT_TRUE(konsole.normal);
    EXPECT_FALSE(konsole.hidden);
    EXPECT_FALSE(konsole.desktop) << "on one desktop of its own";
    EXPECT_EQ(list.active(), ids[0]);

    const ClientWindow& dolphin = list.windows()[1];
    EXPECT_TRUE(dolphin.hidden) << "minimised";
    // Dolphin's recording has no `virtual_desktop_entered`, and a window that has entered no
    // desktop counts as being on all of them. Konsole entered "d1b3", so its desktop stays unset.
    EXPECT_EQ(dolphin.desktop, 0xFFFFFFFFu) << "on all desktops";

    const ClientWindow& copying = list.windows()[2];
    EXPECT_FALSE(copying.normal) << "a dialog kept off the task bar";
    // The parent given as 2 in the recording arrives as the list's own id of the second window.
    EXPECT_EQ(list.parentOf(ids[2]), ids[1]);
    EXPECT_EQ(events.desktopsOf(ids[0]), (std::set<std::string> {"d1b3"}));
}

TEST(PlasmaWindowEvents, LaterEventsEachCountAndUnmappedRemoves)
{
    ToplevelList list;
    PlasmaWindowEvents events(list);
    const std::vector<uint32_t> ids = replay(events, plasmaStart);
    list.take();

    struct Case {
        std::vector<PlasmaEvent> events;
        // A pointer to member lets each row name the flag it expects, and one loop body checks
        // them all.
        bool WindowChanges::*flag;
    };
    const std::vector<Case> cases = {
        {{{"title_changed", 0, "vim — Konsole"}}, &WindowChanges::title},
        {{{"state_changed", 1, "", 0x1 | 0x40}}, &WindowChanges::active},
        {{{"state_changed", 0, "", 0x80}}, &WindowChanges::state}, // asks for attention
        {{{"app_id_changed", 0, "org.kde.yakuake"}}, &WindowChanges::identity},
        {{{"virtual_desktop_left", 0, "d1b3"}}, &WindowChanges::desktop}, // on no desktop: on all
        {{{"unmapped", 2}}, &WindowChanges::list},
    };
    for (const Case& c : cases) {
        // Each case gets its own list and start, so no case depends on what an earlier one
        // changed.
        ToplevelList again;
        PlasmaWindowEvents replayed(again);
        std::vector<uint32_t> started = replay(replayed, plasmaStart);
        // Without this the changes of the start would still be waiting, and could raise the
        // expected flag by themselves.
        again.take();
        // Passing the ids of the start makes window 0, 1 or 2 in a case mean the same window as in
        // the recording.
        replay(replayed, c.events, started);
        const WindowChanges changes = again.take();
        // Only the expected flag is checked, so a case may raise others as well.
        EXPECT_TRUE(changes.*c.flag) << c.events[0].name << " " << c.events[0].text;
    }

    // The last case, on the first list: the dialog is gone.
    events.unmapped(ids[2]);
    EXPECT_EQ(list.windows().size(), 2u);
    EXPECT_TRUE(list.take().list);
    // A state before `initial_state` waits for it.
    const uint32_t late = events.announced();
    events.appIdChanged(late, "org.kde.kate");
    events.stateChanged(late, 0x1);
    // Still the two left after the dialog went: the new window has an application id and a state
    // but is not shown yet.
    EXPECT_EQ(list.windows().size(), 2u);
    events.initialState(late);
    EXPECT_EQ(list.windows().back().identity.windowClass, "org.kde.kate");
    // The activation sent before `initial_state` was kept and takes effect together with the
    // window.
    EXPECT_EQ(list.active(), late);
    // A pid beyond the range of process ids names none.
    events.pidChanged(late, 0xFFFFFFFFu);
    // The same 0 as for a window whose process was never named.
    EXPECT_EQ(list.windows().back().pid, 0);
}

// What the card reads of the reader's windows (through the desktop value): titles, processes,
// minimised ones off screen, a child window not listed as a window of its own.
TEST(PlasmaWindowEvents, TheCardsFactsComeFromTheReadersWindows)
{
    ToplevelList list;
    PlasmaWindowEvents events(list);
    const std::vector<uint32_t> ids = replay(events, plasmaStart);
    const std::vector<ClientWindow>& windows = list.windows();
    // Stops here on a wrong count, because the lookup below dereferences its result without
    // checking that the id was found.
    ASSERT_EQ(windows.size(), 3u);
    const auto find = [&](uint32_t id) {
        // Looks up by id, so the checks don't depend on the stacking order.
        return *std::find_if(windows.begin(), windows.end(), [&](const ClientWindow& w) { return w.window == id; });
    };
    EXPECT_EQ(find(ids[0]).identity.title, "~ : bash — Konsole");
    EXPECT_EQ(find(ids[0]).pid, 4242);
    EXPECT_TRUE(find(ids[0]).normal);
    EXPECT_TRUE(find(ids[1]).hidden) << "minimised";
    // Neither flag may be set: being marked as a dialog would count as much as being a normal
    // window.
    EXPECT_FALSE(find(ids[2]).normal || find(ids[2]).dialog) << "a child window is no window of its own in the card";
}

TEST(WindowImageOffer, FromTheCompositorsGlobals)
{
    // Each entry is a global's name and version with a space between. The next two lists each add
    // one global to the one before, which shows that image copy capture is offered only once the
    // toplevel source is there too.
    const std::vector<std::string> sway17 = {"wl_compositor 4", "zwlr_foreign_toplevel_manager_v1 3",
                                             "zwlr_layer_shell_v1 4", "zwlr_screencopy_manager_v1 3"};
    std::vector<std::string> copyCapture = sway17;
    copyCapture.push_back("ext_image_copy_capture_manager_v1 1");
    std::vector<std::string> toplevelSource = copyCapture;
    toplevelSource.push_back("ext_foreign_toplevel_image_capture_source_manager_v1 1");
    struct Case {
        std::vector<std::string> globals;
        bool kwin;
        WindowImageOffer offer;
    };
    // The last row differs from a real name by one added letter and must give none. The row with
    // no globals shows that the KWin flag is enough by itself.
    for (const Case& c : {
             Case {sway17, false, WindowImageOffer::none}, // screencopy copies outputs, not windows
             Case {copyCapture, false, WindowImageOffer::none}, // without a toplevel source
             Case {toplevelSource, false, WindowImageOffer::imageCopyCapture},
             Case {{}, true, WindowImageOffer::kwinScreenShot},
             Case {{"ext_image_copy_capture_manager_v1x 1"}, false, WindowImageOffer::none},
         })
        EXPECT_EQ(windowImageOffer(c.globals, c.kwin), c.offer) << c.globals.size();
}

} // namespace
} // namespace tabulo
