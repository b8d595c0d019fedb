// Attributing windows to processes and processes to desktop entries, and the GIO they read through.
#include <future>
#include <vector>

#include <gtest/gtest.h>

#include "native/platform/desktop_index.h"
#include "native/platform/gio_library.h"
#include "native/platform/process_table.h"
#include "native/platform/x11/window_type.h"

namespace tabulo {
namespace {

TEST(ProcessForCommand, PicksTheSingleMatchingProcessOrNone)
{
    const std::vector<ProcessInfo> processes = {
        {10, {"/usr/bin/xlogo"}},
        {11, {"xeyes", "-geometry", "50x50"}},
        {12, {"xedit", "a.txt"}},
        {13, {"xedit", "a.txt"}},
        {14, {"/usr/bin/xcalc"}},
        {15, {"/opt/xcalc"}},
    };
    struct Case {
        const char* name;
        std::vector<std::string> command;
        int32_t pid;
    } cases[] = {
        {"exact command line", {"/usr/bin/xlogo"}, 10},
        {"argv[0] without its directory", {"xlogo"}, 10},
        {"arguments must match", {"xeyes", "-geometry", "60x60"}, 0},
        {"two identical processes are ambiguous", {"xedit", "a.txt"}, 0},
        {"an exact match beats loose ones", {"/usr/bin/xcalc"}, 14},
        {"two loose matches are ambiguous", {"xcalc"}, 0},
        {"no command", {}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(processForCommand(processes, c.command), c.pid) << c.name;
}

TEST(TopStrut, ReservesTheBandDownToTheWindowOverItsOwnWidth)
{
    using Strut = std::array<uint32_t, 12>;
    // left, right, top, bottom, left start/end, right start/end, top start/end, bottom start/end
    EXPECT_EQ(topStrutPartial(1376, 0, 64, 24), (Strut {0, 0, 24, 0, 0, 0, 0, 0, 1376, 1439, 0, 0}));
    EXPECT_EQ(topStrutPartial(688, 0, 64, 24), (Strut {0, 0, 24, 0, 0, 0, 0, 0, 688, 751, 0, 0})) << "centred";
    EXPECT_EQ(topStrutPartial(3000, 100, 40, 24), (Strut {0, 0, 124, 0, 0, 0, 0, 0, 3000, 3039, 0, 0}))
        << "a second monitor lower down: the band reaches the window's bottom edge";
    EXPECT_EQ(topStrutPartial(-5, -30, 0, 24), (Strut {})) << "off the screen: nothing reserved";
}

TEST(ProcessTable, ReadsItsOwnProcess)
{
    const auto mine = commandLine(getpid());
    ASSERT_FALSE(mine.empty());
    EXPECT_EQ(baseName(executablePath(getpid())), "controller_tests");
    const auto all = currentUserProcesses();
    EXPECT_TRUE(std::any_of(all.begin(), all.end(), [&](const ProcessInfo& p) { return p.pid == getpid() && p.argv == mine; }));
}

TEST(ExecProgram, NamesTheProgramPastEnvAndQuoting)
{
    EXPECT_EQ(execProgram("xclock -digital"), "xclock");
    EXPECT_EQ(execProgram("env LANG=C GDK_BACKEND=x11 /usr/bin/gedit %U"), "gedit");
    EXPECT_EQ(execProgram("\"/opt/My App/bin/app\" --flag"), "app");
    EXPECT_EQ(execProgram("\"unterminated"), "");
}

TEST(DesktopIndex, MatchesTheStrongestEvidenceFirst)
{
    const DesktopIndex index({
        {{"python-tool.desktop", "/a/python-tool.desktop", "Tool"}, "", "python3"},
        {{"clock.desktop", "/a/clock.desktop", "Clock"}, "", "xclock"},
        {{"term.desktop", "/a/term.desktop", "Terminal"}, "XTerm", "uxterm"},
        {{"org.example.Notes.desktop", "/a/notes.desktop", "Notes"}, "", "notes-launcher"},
        {{"script.desktop", "/a/script.desktop", "Script"}, "", "myscript"},
    });
    struct Case {
        const char* name;
        ProgramTraits traits;
        std::string id;
    } cases[] = {
        {"declared window class", {"/usr/bin/xterm", {"xterm"}, "xterm", "XTerm"}, "term.desktop"},
        {"executable name", {"/usr/bin/xclock", {"xclock"}, "xclock", "XClock"}, "clock.desktop"},
        {"id spells the window class", {"/usr/lib/notes/bin", {"bin"}, "notes", "org.example.Notes"}, "org.example.Notes.desktop"},
        {"script run by an interpreter", {"/usr/bin/python3.11", {"python3", "/usr/bin/myscript"}, "", ""}, "script.desktop"},
        {"an interpreter alone names nothing", {"/usr/bin/python3", {"python3", "-c", "x"}, "", ""}, ""},
        {"nothing matches", {"/usr/bin/xlogo", {"xlogo"}, "xlogo", "XLogo"}, ""},
    };
    for (const auto& c : cases) {
        auto found = index.match(c.traits);
        EXPECT_EQ(found ? found->id : "", c.id) << c.name;
    }
}

TEST(DesktopIndex, LoadsOnlyTheSandboxedEntries)
{
    const auto index = DesktopIndex::load();
    ASSERT_EQ(index.entries().size(), 1u);
    EXPECT_EQ(index.entries()[0].identity,
              (DesktopIdentity {"tolvane-probe.desktop", TABULO_TEST_DATA "/applications/tolvane-probe.desktop", "探针"}));
    EXPECT_EQ(index.entries()[0].startupWMClass, "TolvaneProbe");
}

TEST(GioLibrary, OpensOnceWhicheverThreadsAskFirstAndTellsIconKindsApart)
{
    std::vector<std::future<const gio::Library*>> asked;
    for (int i = 0; i < 4; ++i)
        asked.push_back(std::async(std::launch::async, [] { return gio::library(); }));
    const gio::Library* gio = gio::library();
    ASSERT_NE(gio, nullptr) << gio::openError();
    for (auto& answer : asked)
        EXPECT_EQ(answer.get(), gio);
    EXPECT_EQ(gio::openError(), "");

    GIcon* themed = g_themed_icon_new("text-editor");
    GFile* file = g_file_new_for_path("/tmp/icon.png");
    GIcon* fromFile = g_file_icon_new(file);
    EXPECT_TRUE(gio->isA(themed, gio->themed_icon_get_type()));
    EXPECT_FALSE(gio->isA(themed, gio->file_icon_get_type()));
    EXPECT_TRUE(gio->isA(fromFile, gio->file_icon_get_type()));
    EXPECT_FALSE(gio->isA(nullptr, gio->themed_icon_get_type()));
    gio->object_unref(fromFile);
    gio->object_unref(file);
    gio->object_unref(themed);
}

} // namespace
} // namespace tabulo
