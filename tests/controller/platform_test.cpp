// Attributing windows to processes and processes to desktop entries, and the GIO they read through.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include <QImage>

#include "native/platform/app_icons.h"
#include "native/platform/desktop_files.h"
#include "native/platform/desktop_index.h"
#include "native/platform/gio_library.h"
#include "native/platform/process_table.h"
#include "native/platform/x11/window_type.h"

namespace tabulo {
namespace {

// Checks the steps that lead from a window to its process and on to a desktop entry, then what is
// done with that entry: finding it, loading its icon and turning its Exec line into arguments.
// Many tests feed strings or lists to plain functions; others read the test's own process or real
// desktop files. Those that read folders depend on environment variables, which Env changes for a
// single test. Calls that could loop forever run on another thread under a time limit.
TEST(ProcessForCommand, PicksTheSingleMatchingProcessOrNone)
{
    // Processes 12 and 13 are identical, while 14 and 15 differ only by directory; these pairs
    // make the ambiguous cases below.
    const std::vector<ProcessInfo> processes = {
        {10, {"/usr/bin/xlogo"}}, {11, {"xeyes", "-geometry", "50x50"}},
        {12, {"xedit", "a.txt"}}, {13, {"xedit", "a.txt"}},
        {14, {"/usr/bin/xcalc"}}, {15, {"/opt/xcalc"}},
    };
    // A pid of 0 means no answer, whether nothing matched or too much did. "/usr/bin/xcalc" equals
    // process 14 exactly, so 15, alike only by base name, does not count; plain "xcalc" fits both
    // loosely and gives 0.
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

// The arguments are x, y, width and height. The band is y + height deep and its end is inclusive:
// x 1376 with width 64 gives 1376 to 1376 + 64 - 1 = 1439, and y 100 with height 24 gives 124.
TEST(TopStrut, ReservesTheBandDownToTheWindowOverItsOwnWidth)
{
    using Strut = std::array<uint32_t, 12>;
    // left, right, top, bottom, left start/end, right start/end, top start/end, bottom start/end
    EXPECT_EQ(topStrutPartial(1376, 0, 64, 24), (Strut {0, 0, 24, 0, 0, 0, 0, 0, 1376, 1439, 0, 0}));
    EXPECT_EQ(topStrutPartial(688, 0, 64, 24), (Strut {0, 0, 24, 0, 0, 0, 0, 0, 688, 751, 0, 0})) << "centred";
    EXPECT_EQ(topStrutPartial(3000, 100, 40, 24), (Strut {0, 0, 124, 0, 0, 0, 0, 0, 3000, 3039, 0, 0}))
        << "a second monitor lower down: the band reaches the window's bottom edge";
    // The bottom edge is at -30 + 24 = -6. The fields are unsigned, so a negative number must
    // become zero and not wrap to a huge reservation.
    EXPECT_EQ(topStrutPartial(-5, -30, 0, 24), (Strut {})) << "off the screen: nothing reserved";
}

TEST(ProcessTable, ReadsItsOwnProcess)
{
    const auto mine = commandLine(getpid());
    ASSERT_FALSE(mine.empty());
    // Tied to the name of the test executable; renaming that target means changing this string.
    EXPECT_EQ(baseName(executablePath(getpid())), "controller_tests");
    const auto all = currentUserProcesses();
    EXPECT_TRUE(
        std::any_of(all.begin(), all.end(), [&](const ProcessInfo& p) { return p.pid == getpid() && p.argv == mine; }));
}

// "env" and its assignments are skipped, the directory is dropped, and quotes keep a path with
// spaces together. An unclosed quote gives no name. For python3 the script is the program, whereas
// the java line keeps "java".
TEST(ExecProgram, NamesTheProgramPastEnvAndQuoting)
{
    EXPECT_EQ(execProgram("xclock -digital"), "xclock");
    EXPECT_EQ(execProgram("env LANG=C GDK_BACKEND=x11 /usr/bin/gedit %U"), "gedit");
    EXPECT_EQ(execProgram("\"/opt/My App/bin/app\" --flag"), "app");
    EXPECT_EQ(execProgram("\"unterminated"), "");
    EXPECT_EQ(execProgram("python3 /usr/share/tool/tool.py --x"), "tool.py");
    EXPECT_EQ(execProgram("java -jar /usr/share/app/app.jar"), "java");
}

TEST(ProcessFacts, ReadsItsOwnProcessAndRefusesOnesThatAreNotOurs)
{
    const ProcessFacts own = processFacts(getpid());
    EXPECT_TRUE(own.local);
    EXPECT_FALSE(own.argv.empty());
    EXPECT_FALSE(own.executable.empty());
    // Flatpak's windows say 2: here that is the kernel's thread starter, which draws no window.
    EXPECT_FALSE(processFacts(2).local);
    // Process ids are positive, so zero and negative values must be refused before anything is
    // read.
    EXPECT_FALSE(processFacts(0).local);
    EXPECT_FALSE(processFacts(-5).local);
}

TEST(ProcessFacts, NamesTheSandboxedApplication)
{
    // The identifier lies between "app-flatpak-" and the final number, so "org.gimp.GIMP-41522"
    // yields "org.gimp.GIMP". A scope without that prefix gives an empty string.
    EXPECT_EQ(flatpakFromCgroup(
                  "0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-flatpak-org.gimp.GIMP-41522.scope\n"),
              "org.gimp.GIMP");
    EXPECT_EQ(flatpakFromCgroup("0::/user.slice/user-1000.slice/session-2.scope\n"), "");
    // Package and application are joined by an underscore; the mode in brackets is dropped.
    EXPECT_EQ(snapFromLabel("snap.vlc.vlc (enforce)\n"), "vlc_vlc");
    // Hyphens may belong to the application's name, so the name cannot simply be cut at the first
    // one. In the scope form below it is the trailing UUID that goes, leaving "firefox".
    EXPECT_EQ(snapFromLabel("snap.code.code-url-handler (enforce)"), "code_code-url-handler");
    EXPECT_EQ(snapFromLabel("0::/user.slice/user-1000.slice/user@1000.service/app.slice/"
                            "snap.firefox.firefox-2b9fbc2b-0d8a-4a1c-8e29-3d0c4c6f2a11.scope\n"),
              "firefox_firefox");
    EXPECT_EQ(snapFromLabel("unconfined\n"), "");
    // A package without an application is not enough for a name.
    EXPECT_EQ(snapFromLabel("snap.broken"), "");
}

TEST(DesktopIndex, FoldersGoInXdgOrderTheUsersFirst)
{
    const std::vector<std::string> folders {"/home/u/.local/share/applications/", "/usr/share/applications/",
                                            "/var/lib/flatpak/exports/share/applications/"};
    // The result is the folder's position in the list, and files in deeper subfolders count for
    // the folder above them.
    EXPECT_EQ(folderOf("/home/u/.local/share/applications/wine/Programs/a.desktop", folders), 0);
    EXPECT_EQ(folderOf("/var/lib/flatpak/exports/share/applications/org.gimp.GIMP.desktop", folders), 2);
    // A path outside the list gets the list's size, here 3, which places it after the known
    // folders.
    EXPECT_EQ(folderOf("/opt/elsewhere/a.desktop", folders), 3);
}

// Relies on the test run's environment pointing the application folders at the test data. The
// exact count of one also shows that no entry of the machine itself was picked up.
TEST(DesktopIndex, LoadsOnlyTheSandboxedEntries)
{
    const auto entries = readDesktopEntries(applicationFolders());
    ASSERT_EQ(entries.size(), 1u);
    const DesktopEntryFacts& e = entries[0];
    EXPECT_EQ(e.id, "tolvane-probe.desktop");
    EXPECT_EQ(e.path, TABULO_TEST_DATA "/applications/tolvane-probe.desktop");
    EXPECT_EQ(e.name, "探针");
    EXPECT_EQ(e.startupWMClass, "TolvaneProbe");
    EXPECT_FALSE(e.noDisplay);
}

// Sets an environment variable for one test.
class Env {
public:
    // Only the pointer to the name is kept, so the name must outlive this object; the callers pass
    // literals.
    Env(const char* name, const std::string& value)
        : name_(name)
    {
        // The old value is copied before setenv, which may invalidate the pointer from getenv. An
        // empty optional means the variable was not set, which is different from being set to
        // nothing.
        if (const char* old = std::getenv(name))
            previous_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    // A variable that did not exist before is removed again, not left behind empty.
    ~Env()
    {
        if (previous_)
            ::setenv(name_, previous_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> previous_;
};

// The future from std::async waits for its thread when destroyed, so an ordinary test failure
// would hang in that destructor. An exception thrown on the thread is rethrown by get.
template <typename T>
T within10Seconds(std::future<T> answer, const char* what)
{
    if (answer.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // The hung thread cannot be stopped; leaving at once is the only way to report it.
        std::fprintf(stderr, "%s did not finish within 10 s\n", what);
        std::_Exit(1);
    }
    return answer.get();
}

TEST(DesktopFiles, AFolderLinkLoopNeitherHangsTheIndexNorTheIconNorTheLookup)
{
    const std::filesystem::path home =
        std::filesystem::path(::testing::TempDir()) / ("link-loop-" + std::to_string(::getpid()));
    const auto apps = home / "applications";
    std::filesystem::create_directories(apps / "sub");
    // Both links point back to their own folder, so the paths double at each level: ten levels
    // already give 1024. A walk that follows links without remembering where it has been would
    // practically never end.
    std::filesystem::create_directory_symlink(".", apps / "d1");
    std::filesystem::create_directory_symlink(".", apps / "d2");
    // The icon is a real image given by absolute path, so a null icon later on means the lookup
    // failed and not that there was nothing to load.
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QString::fromStdString((home / "icon.png").string())));
    std::ofstream(apps / "sub" / "loop-app.desktop")
        << "[Desktop Entry]\nType=Application\nName=Loop\nExec=true %U\nIcon=" << (home / "icon.png").string() << "\n";
    // Both variables are set before the threads start, because changing the environment while
    // another thread reads it is a data race. The second names a missing folder, which keeps the
    // system's entries out of the count.
    Env dataHome("XDG_DATA_HOME", home.string());
    Env dataDirs("XDG_DATA_DIRS", (home / "none").string());

    auto entries = within10Seconds(
        std::async(std::launch::async, [] { return readDesktopEntries(applicationFolders()); }), "the index");
    // The file can also be reached through d1 and d2, but must be listed once.
    ASSERT_EQ(entries.size(), 1u);
    // The subfolder becomes part of the identifier with a dash for the slash: sub/loop-app.desktop
    // turns into sub-loop-app.desktop. The lookup below has to undo this.
    EXPECT_EQ(entries[0].id, "sub-loop-app.desktop");
    EXPECT_EQ(entries[0].program, "true");
    const std::string entry = (apps / "sub" / "loop-app.desktop").string();
    EXPECT_EQ(within10Seconds(std::async(std::launch::async,
                                         [] { return findDesktopEntry("sub-loop-app.desktop", applicationFolders()); }),
                              "the lookup"),
              entry);
    EXPECT_FALSE(
        within10Seconds(std::async(std::launch::async, [&] { return applicationIcon(entry).isNull(); }), "the icon"));
    // Removes the links themselves without following them, so the loop does no harm here.
    std::filesystem::remove_all(home);
}

TEST(DesktopFiles, LaunchArgumentsExpandOrDropTheFieldCodes)
{
    struct Case {
        const char* exec;
        bool terminal;
        std::vector<std::string> expected;
    };
    // No files are passed, so file codes vanish. %c gives the name, even inside a word, %k the
    // entry's path, and %i becomes two arguments, "--icon" and the icon. "%%" is a literal percent
    // sign. "%F" alone leaves nothing to run, hence an empty list.
    const Case cases[] = {
        {"editor %U", false, {"editor"}},
        {"editor --name=%c %f", false, {"editor", "--name=Ed"}},
        {"editor %i --file %k", false, {"editor", "--icon", "ed-icon", "--file", "/apps/ed.desktop"}},
        {"'my editor' \"a b\" 100%%", false, {"my editor", "a b", "100%"}},
        {"top", true, {"xterm", "-e", "top"}},
        {"\"unclosed", false, {}},
        {"%F", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exec);
        DesktopFile file;
        file.name = "Ed";
        file.icon = "ed-icon";
        file.exec = c.exec;
        file.terminal = c.terminal;
        auto args = launchArguments(file, "/apps/ed.desktop");
        // The list is checked first because front() on an empty vector is undefined. The "-e" and
        // what follows are still compared.
        if (c.terminal && !args.empty())
            args.front() = "xterm"; // whichever terminal this machine has
        EXPECT_EQ(args, c.expected);
    }
}

TEST(DesktopFiles, LaunchCommandsHandFilesOverAsArgumentsAsExecAsks)
{
    // Full of characters a shell would act on, including both kinds of quotes, yet it has to
    // arrive unchanged as one argument.
    const std::string hostile = "/tmp/; touch \"$HOME/x\" '`id`'";
    const std::vector<std::string> two = {"/d/a b.txt", hostile};
    // %F and %U put all files into one command at the place of the code, whereas %f and %u make
    // one command per file, so two files give two commands. With no files there is still one
    // command, without a file argument. When takes is false, the command runs once and the files
    // are left out.
    const struct {
        const char* exec;
        std::vector<std::string> files;
        bool takes;
        std::vector<std::vector<std::string>> expected;
    } cases[] = {
        {"viewer %F", two, true, {{"viewer", "/d/a b.txt", hostile}}},
        {"viewer --open %U --new", two, true, {{"viewer", "--open", "/d/a b.txt", hostile, "--new"}}},
        {"viewer %f", two, true, {{"viewer", "/d/a b.txt"}, {"viewer", hostile}}},
        {"viewer %u", {hostile}, true, {{"viewer", hostile}}},
        {"viewer %f", {}, true, {{"viewer"}}},
        // Only a code standing alone takes files; inside a word it is dropped.
        {"viewer --file=%f", two, false, {{"viewer", "--file="}}},
        {"viewer", two, false, {{"viewer"}}},
        {"\"unclosed %F", two, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exec);
        DesktopFile file;
        file.exec = c.exec;
        EXPECT_EQ(takesFiles(file), c.takes);
        EXPECT_EQ(launchCommands(file, "/apps/viewer.desktop", c.files), c.expected);
    }
}

TEST(GioLibrary, OpensOnceWhicheverThreadsAskFirstAndTellsIconKindsApart)
{
    std::vector<std::future<const gio::Library*>> asked;
    // The four threads may arrive before or together with the call below; they must all get the
    // same pointer, so the library is opened once.
    for (int i = 0; i < 4; ++i)
        asked.push_back(std::async(std::launch::async, [] { return gio::library(); }));
    const gio::Library* gio = gio::library();
    ASSERT_NE(gio, nullptr) << gio::available().error().description;
    for (auto& answer : asked)
        EXPECT_EQ(answer.get(), gio);
    EXPECT_TRUE(gio::available().has_value());

    GIcon* themed = g_themed_icon_new("text-editor");
    GFile* file = g_file_new_for_path("/tmp/icon.png");
    GIcon* fromFile = g_file_icon_new(file);
    // The kinds are told apart by the types the loaded library reports: the themed icon is not a
    // file icon, and a null icon is of neither kind.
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
