// Which desktop entry a window stands for, on real applications' entries and window properties.
#include <algorithm>
#include <clocale>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "native/model/running_match.h"
#include "native/model/window_match.h"
#include "native/platform/desktop_index.h"

namespace tabulo {
namespace {

// The fixture folders in XDG order, read by the program's own reader; their programs count as
// installed, as they are on the machines the windows were seen on.
std::vector<DesktopEntryFacts> fixtureEntries()
{
    // The macro must expand to a string literal, since it is joined to the path by
    // adjacent-literal concatenation. The slash at the end lets the folder names below be appended
    // as they are.
    const std::string root = TABULO_SOURCE_DIR "/tests/model/data/matching/";
    std::vector<std::string> folders;
    // The order is part of the data: the gnome-terminal tie in the table expects the user's entry
    // to win over the system's, which rests on "user" standing before "system" here.
    for (const char* name : {"user", "system", "flatpak", "snapd"})
        folders.push_back(root + name + "/applications");
    // The callback ignores its argument and says yes, so the entries read do not depend on what
    // the machine running the tests has installed.
    return readDesktopEntries(folders, [](const std::string&) { return true; });
}

// Facts of a process on this host, with the sandbox and launcher fields left at their defaults.
// The executable and argv are given apart because they can disagree: a script started through env
// has /usr/bin/python3.11 as its executable but /usr/bin/env as argv[0].
ProcessFacts local(std::string executable, std::vector<std::string> argv)
{
    ProcessFacts p;
    p.local = true;
    p.executable = std::move(executable);
    p.argv = std::move(argv);
    return p;
}

// Sets one more string field inside an expression, so that a table row can stay a single
// initializer. The facts come in by value, which leaves the caller's copy alone, and calls can be
// nested to set several fields. The field has to be a std::string: the local flag cannot be
// changed this way.
ProcessFacts with(ProcessFacts p, std::string ProcessFacts::*field, std::string value)
{
    p.*field = std::move(value);
    return p;
}

// With no process facts to go on, the rows using this expect an explicit id, a StartupWMClass, a
// class that spells an id, or nothing; none of them expects MatchedBy::Program.
const ProcessFacts notOurs {}; // Flatpak's pid 2, another host's process

// The same id appears in the window's crx_ instance, in --app-id and in the expected entry id, so
// one constant keeps the three in step.
const std::string webApp = "agimnkijcaahngcdmfeangaknmldooml";
const std::string braveApp = "mjoklplbddabcmpepnokjaffbmgbkkgg";
// Three rows share this executable and expect three different answers (JabRef, JOSM, none), so the
// path of the runtime cannot be what decides. The Wine loader below plays the same part for
// Notepad++ and winecfg.
const std::string java = "/usr/lib/jvm/java-17-openjdk-amd64/bin/java";
const std::string wine = "/usr/lib/wine/wine64-preloader";

// WM_CLASS, _GTK_APPLICATION_ID and WM_COMMAND as xprop shows them for the programs installed
// here (xterm, uxterm, mousepad, galculator, featherpad, xlogo); from the programs' sources for
// the rest (Chromium's crx_ instance, LibreOffice's class change, Java's AWT names, Wine's .exe).
struct Case {
    // Printed after a failed expectation; it also states the rule the row stands for, so keep it
    // true when changing a row.
    const char* name;
    // Filled by position, with trailing values left out when unset. Konsole and KCalc therefore
    // pass an empty third value to reach the fourth.
    WindowIdentity window; // instance, class, _GTK_APPLICATION_ID, _KDE_NET_WM_DESKTOP_FILE
    ProcessFacts process;
    std::string entry; // "" for none
    // Checked apart from the entry, because different rules can reach the same one:
    // org.kde.kcalc.desktop is expected by ExplicitId when the window names it and by ClassAsId
    // when it does not.
    MatchedBy by;
};

// Taken together the rows fix the precedence of the rules. An explicit id beats StartupWMClass
// (GNOME Terminal), StartupWMClass beats a class that spells the id (Chromium, whose class
// lowercased is also its id), and that beats the program (Galculator, where class and program both
// spell the id). Each row is matched on its own against the same catalog, so the order of the rows
// carries no meaning.
const Case cases[] = {
    {"xterm",
     {"xterm", "XTerm"},
     local("/usr/bin/xterm", {"/usr/bin/xterm"}),
     "debian-xterm.desktop",
     MatchedBy::StartupWMClass},
    {"uxterm runs xterm -class UXTerm: UXTerm, not XTerm",
     {"xterm", "UXTerm"},
     local("/usr/bin/xterm", {"/usr/bin/xterm", "-class", "UXTerm", "-title", "uxterm", "-u8"}),
     "debian-uxterm.desktop",
     MatchedBy::StartupWMClass},
    {"qterminal -name lj-terminal: the user's profile entry",
     {"lj-terminal", "qterminal"},
     local("/usr/bin/qterminal", {"qterminal", "-name", "lj-terminal"}),
     "lj-terminal.desktop",
     MatchedBy::StartupWMClass},
    {"plain qterminal: its class spells the id",
     {"qterminal", "qterminal"},
     local("/usr/bin/qterminal", {"qterminal"}),
     "qterminal.desktop",
     MatchedBy::ClassAsId},
    {"Chromium",
     {"chromium", "Chromium"},
     local("/usr/lib/chromium/chromium", {"/usr/lib/chromium/chromium"}),
     "chromium.desktop",
     MatchedBy::StartupWMClass},
    {"a Chromium web app is not the browser",
     {"crx_" + webApp, "Chromium"},
     local("/usr/lib/chromium/chromium",
           {"/usr/lib/chromium/chromium", "--profile-directory=Default", "--app-id=" + webApp}),
     "chrome-" + webApp + "-Default.desktop",
     MatchedBy::StartupWMClass},
    {"a Brave web app is not the browser",
     {"crx_" + braveApp, "Brave-browser"},
     local("/opt/brave.com/brave/brave", {"/opt/brave.com/brave/brave", "--app-id=" + braveApp}),
     "brave-" + braveApp + "-Default.desktop",
     MatchedBy::StartupWMClass},
    {"Firefox ESR",
     {"Navigator", "firefox-esr"},
     local("/usr/lib/firefox-esr/firefox-esr", {"/usr/lib/firefox-esr/firefox-esr"}),
     "firefox-esr.desktop",
     MatchedBy::StartupWMClass},
    {"LibreOffice Writer as it maps: soffice.bin decides nothing",
     {"soffice", "Soffice"},
     local("/usr/lib/libreoffice/program/soffice.bin", {"/usr/lib/libreoffice/program/soffice.bin", "--writer"}),
     "",
     MatchedBy::None},
    {"LibreOffice Writer once its class changed",
     {"libreoffice", "libreoffice-writer"},
     local("/usr/lib/libreoffice/program/soffice.bin", {"/usr/lib/libreoffice/program/soffice.bin", "--writer"}),
     "libreoffice-writer.desktop",
     MatchedBy::StartupWMClass},
    {"GIMP from Debian: by its program",
     {"gimp-2.10", "Gimp-2.10"},
     local("/usr/bin/gimp-2.10", {"gimp-2.10"}),
     "gimp.desktop",
     MatchedBy::Program},
    {"GIMP in a Flatpak seen from here: the sandbox's app id",
     {"gimp-2.10", "Gimp-2.10"},
     with(local("/app/bin/gimp-2.10", {"gimp-2.10"}), &ProcessFacts::flatpakId, "org.gimp.GIMP"),
     "org.gimp.GIMP.desktop",
     MatchedBy::ExplicitId},
    {"GIMP in a Flatpak reporting pid 2: nothing to go by", {"gimp-2.10", "Gimp-2.10"}, notOurs, "", MatchedBy::None},
    {"GNOME Calculator names itself",
     {"gnome-calculator", "Gnome-calculator", "org.gnome.Calculator"},
     local("/usr/bin/gnome-calculator", {"gnome-calculator"}),
     "org.gnome.Calculator.desktop",
     MatchedBy::ExplicitId},
    {"GNOME Calculator from Flatpak, pid 2: its own name still counts",
     {"gnome-calculator", "Gnome-calculator", "org.gnome.Calculator"},
     notOurs,
     "org.gnome.Calculator.desktop",
     MatchedBy::ExplicitId},
    {"GNOME Terminal names itself before a profile's StartupWMClass",
     {"gnome-terminal-server", "Gnome-terminal", "org.gnome.Terminal"},
     local("/usr/libexec/gnome-terminal-server", {"/usr/libexec/gnome-terminal-server"}),
     "org.gnome.Terminal.desktop",
     MatchedBy::ExplicitId},
    {"tie on StartupWMClass: the user's entry before the system's",
     {"gnome-terminal-server", "Gnome-terminal"},
     local("/usr/libexec/gnome-terminal-server", {"/usr/libexec/gnome-terminal-server"}),
     "gnome-terminal-dark.desktop",
     MatchedBy::StartupWMClass},
    {"Konsole names its desktop file",
     {"konsole", "konsole", "", "org.kde.konsole"},
     local("/usr/bin/konsole", {"konsole"}),
     "org.kde.konsole.desktop",
     MatchedBy::ExplicitId},
    {"KCalc names its desktop file",
     {"kcalc", "kcalc", "", "org.kde.kcalc"},
     local("/usr/bin/kcalc", {"kcalc"}),
     "org.kde.kcalc.desktop",
     MatchedBy::ExplicitId},
    {"KCalc without it: the reverse-DNS id ending in its class",
     {"kcalc", "kcalc"},
     notOurs,
     "org.kde.kcalc.desktop",
     MatchedBy::ClassAsId},
    {"Dragon Player: its class is the entry's StartupWMClass",
     {"dragon", "dragonplayer"},
     local("/usr/bin/dragon", {"dragon"}),
     "org.kde.dragonplayer.desktop",
     MatchedBy::StartupWMClass},
    {"Mousepad names itself",
     {"mousepad", "Mousepad", "org.xfce.mousepad"},
     local("/usr/bin/mousepad", {"mousepad"}),
     "org.xfce.mousepad.desktop",
     MatchedBy::ExplicitId},
    {"tie on program: the entry whose id ends in it, not its settings",
     {"", ""},
     local("/usr/bin/mousepad", {"mousepad"}),
     "org.xfce.mousepad.desktop",
     MatchedBy::Program},
    {"Galculator: its class spells the id",
     {"galculator", "Galculator"},
     local("/usr/bin/galculator", {"galculator"}),
     "galculator.desktop",
     MatchedBy::ClassAsId},
    {"FeatherPad: its class lowercased spells the id",
     {"featherpad", "FeatherPad"},
     local("/usr/bin/featherpad", {"featherpad"}),
     "featherpad.desktop",
     MatchedBy::ClassAsId},
    {"JabRef by its AWT class, not by java",
     {"sun-awt-X11-XFramePeer", "net-sf-jabref-JabRefMain"},
     local(java, {"/usr/bin/java", "-jar", "/usr/share/jabref/lib/JabRef.jar"}),
     "jabref.desktop",
     MatchedBy::StartupWMClass},
    {"JOSM by its AWT class",
     {"sun-awt-X11-XFramePeer", "org-openstreetmap-josm-gui-MainApplication"},
     local(java, {"/usr/bin/java", "-jar", "/usr/share/josm/josm.jar"}),
     "org.openstreetmap.josm.desktop",
     MatchedBy::StartupWMClass},
    {"another Java program: java decides nothing",
     {"sun-awt-X11-XFramePeer", "net-sourceforge-jnlp-runtime-Boot"},
     local(java, {"/usr/bin/java", "-jar", "/usr/share/icedtea-web/javaws.jar"}),
     "",
     MatchedBy::None},
    {"Notepad++ under Wine: winemenubuilder's StartupWMClass",
     {"notepad++.exe", "notepad++.exe"},
     local(wine, {"C:\\Program Files\\Notepad++\\notepad++.exe"}),
     "wine-Programs-Notepad++-Notepad++.desktop",
     MatchedBy::StartupWMClass},
    {"a Windows program without an entry is not Wine's loader",
     {"winecfg.exe", "winecfg.exe"},
     local(wine, {"C:\\windows\\system32\\winecfg.exe"}),
     "",
     MatchedBy::None},
    {"VLC from Debian",
     {"vlc", "vlc"},
     local("/usr/bin/vlc", {"/usr/bin/vlc", "--started-from-file"}),
     "vlc.desktop",
     MatchedBy::ClassAsId},
    {"VLC from Snap: BAMF_DESKTOP_FILE_HINT",
     {"vlc", "vlc"},
     with(local("/snap/vlc/3777/usr/bin/vlc", {"/snap/vlc/3777/usr/bin/vlc"}), &ProcessFacts::desktopFileHint,
          "/var/lib/snapd/desktop/applications/vlc_vlc.desktop"),
     "vlc_vlc.desktop",
     MatchedBy::ExplicitId},
    {"VLC from Snap: its AppArmor label alone",
     {"vlc", "vlc"},
     with(local("/snap/vlc/3777/usr/bin/vlc", {"/snap/vlc/3777/usr/bin/vlc"}), &ProcessFacts::snapApp, "vlc_vlc"),
     "vlc_vlc.desktop",
     MatchedBy::ExplicitId},
    {"Telegram from Flatpak, pid 2: its StartupWMClass",
     {"telegram-desktop", "TelegramDesktop"},
     notOurs,
     "org.telegram.desktop.desktop",
     MatchedBy::StartupWMClass},
    {"a sandbox's process facts are not read when the pid is not ours",
     {"gimp-2.10", "Gimp-2.10"},
     [] {
         // Built in a lambda because the flag is a bool, which with() cannot set. Both facts here
         // would give an answer if they were read: the Debian row finds gimp.desktop from this
         // very executable, and the sandbox row finds org.gimp.GIMP.desktop from this id.
         ProcessFacts p = with(local("/usr/bin/gimp-2.10", {"gimp-2.10"}), &ProcessFacts::flatpakId, "org.gimp.GIMP");
         // The flag alone must shut out the executable, argv and sandbox id together; the class
         // Gimp-2.10 matches no entry by itself, hence the expected None.
         p.local = false;
         return p;
     }(),
     "",
     MatchedBy::None},
    // Scripts: the interpreter runs many programs, its script is the one.
    {"a Lua script's entry",
     {"main", "Main"},
     local("/usr/bin/lua5.4", {"lua5.4", "/usr/share/luatool/main.lua"}),
     "luatool.desktop",
     MatchedBy::Program},
    {"a PHP script's entry, past its field code",
     {"pm", "PhpMonWindow"},
     local("/usr/bin/php8.2", {"php", "/usr/share/phpmon/phpmon.php"}),
     "phpmon.desktop",
     MatchedBy::Program},
    {"a dash script's entry",
     {"run", "Run"},
     local("/usr/bin/dash", {"dash", "/usr/lib/dashrun/dashrun.sh"}),
     "dashrun.desktop",
     MatchedBy::Program},
    {"a versioned Ruby's script",
     {"rt", "Rt"},
     local("/usr/bin/ruby3.1", {"/usr/bin/ruby3.1", "/usr/bin/rubytool"}),
     "rubytool.desktop",
     MatchedBy::Program},
    {"a zsh script past the shell's option",
     {"z", "Z"},
     local("/usr/bin/zsh", {"zsh", "-f", "/usr/lib/zshtool/zshtool.zsh"}),
     "zshtool.desktop",
     MatchedBy::Program},
    {"a Python script started through env",
     {"tk", "Tk"},
     local("/usr/bin/python3.11", {"/usr/bin/env", "LANG=C", "python3", "-u", "/usr/share/pytool/pytool.py"}),
     "pytool.desktop",
     MatchedBy::Program},
    {"another Python script: the interpreter decides nothing",
     {"tk", "Tk"},
     local("/usr/bin/python3.11", {"python3", "/home/u/bin/other.py"}),
     "",
     MatchedBy::None},
    // Class names fold by ASCII alone, whatever the locale.
    {"Inkscape's class spells the id", {"Inkscape", "Inkscape"}, notOurs, "inkscape.desktop", MatchedBy::ClassAsId},
    {"IDEA's class, capitals and all",
     {"sun-awt-X11-XFramePeer", "Jetbrains-IDEA"},
     notOurs,
     "jetbrains-idea.desktop",
     MatchedBy::StartupWMClass},
    {"xlogo has no entry", {"xlogo", "XLogo"}, notOurs, "", MatchedBy::None},
};

void expectEveryCase()
{
    // Built on each call instead of once for the file, so any case folding done while building the
    // catalog also runs under the locale the caller has set.
    const DesktopCatalog catalog(fixtureEntries());
    for (const Case& c : cases) {
        const WindowMatch m = catalog.match(c.window, c.process);
        // The match holds an optional index into this catalog's entries. No match is compared as
        // an empty id, so a row expecting none shows the wrongly found id when it fails.
        EXPECT_EQ(m.entry ? catalog.entries()[*m.entry].id : "", c.entry) << c.name;
        // Neither expectation is fatal: a row can report a wrong entry and a wrong rule at once,
        // and the rows after it still run.
        EXPECT_EQ(m.by, c.by) << c.name;
    }
}

// Runs the same table as the Turkish test below, so a failure in both points to the matching and a
// failure only there points to the locale.
TEST(WindowMatch, RealApplicationsFindTheirEntries) { expectEveryCase(); }

// Qt sets the C library's locale from the environment; under Turkish its tolower leaves "I" as it is.
TEST(WindowMatch, RealApplicationsFindTheirEntriesUnderATurkishLocale)
{
    // A null argument only asks for the current locale. The returned pointer may be overwritten by
    // the next setlocale call, so the name is copied into a string before the switch.
    const std::string before = setlocale(LC_ALL, nullptr);
    // setlocale returns null and changes nothing when the locale is not installed. Going on would
    // quietly repeat the previous test, so the test ends here, with nothing yet to restore.
    ASSERT_NE(setlocale(LC_ALL, "tr_TR.UTF-8"), nullptr) << "scripts/setup generates tr_TR.UTF-8";
    expectEveryCase();
    // The locale belongs to the whole process, so it is put back for the tests that follow. The
    // failed expectations inside expectEveryCase do not end the test, so this line is reached
    // after them too.
    setlocale(LC_ALL, before.c_str());
}

TEST(WindowMatch, TheAnswerDoesNotDependOnTheOrderOfTheEntries)
{
    std::vector<DesktopEntryFacts> entries = fixtureEntries();
    const DesktopCatalog forward(entries);
    // Reversing swaps the relative position of every pair of entries, so a tie settled by
    // whichever entry was seen first would give different answers in the two catalogs.
    std::reverse(entries.begin(), entries.end());
    const DesktopCatalog backward(entries);
    for (const Case& c : cases) {
        const WindowMatch a = forward.match(c.window, c.process);
        const WindowMatch b = backward.match(c.window, c.process);
        // The indexes may differ between the two catalogs, so each is turned into an id through
        // the catalog that gave it before comparing.
        EXPECT_EQ(a.entry ? forward.entries()[*a.entry].id : "", b.entry ? backward.entries()[*b.entry].id : "")
            << c.name;
    }
}

TEST(WindowMatch, TiesGoToTheKeysIdThenTheEarlierFolderThenShownEntries)
{
    // In each row the fourth value is the StartupWMClass asked for below, the sixth the folder's
    // rank with 0 for the user's, and the last NoDisplay. The entry term.desktop has no
    // StartupWMClass: its id spells the class "Term", yet it must lose to the entries that declare
    // it.
    const DesktopCatalog catalog({
        {"z-term.desktop", "/s/z-term.desktop", "Z", "Term", "", 1, false},
        {"a-term.desktop", "/s/a-term.desktop", "A", "Term", "", 1, true},
        {"b-term.desktop", "/s/b-term.desktop", "B", "Term", "", 1, false},
        {"user-term.desktop", "/u/user-term.desktop", "U", "Other", "", 0, true},
        {"another.desktop", "/s/another.desktop", "O", "Other", "", 1, false},
        {"term.desktop", "/s/term.desktop", "T", "", "", 2, true},
        {"sole.desktop", "/s/sole.desktop", "S", "Sole", "", 3, true},
    });
    // Looks up by class alone: the instance "x" belongs to no entry and the process facts are
    // empty, so no other rule can answer.
    const auto id = [&](const char* klass) {
        const WindowMatch m = catalog.match({"x", klass}, {});
        return m.entry ? catalog.entries()[*m.entry].id : "";
    };
    // All three "Term" entries share folder 1. a-term has the lowest id but is NoDisplay and drops
    // behind; of the two left, b-term sorts before z-term.
    EXPECT_EQ(id("Term"), "b-term.desktop"); // shown before NoDisplay, then by id
    // The folder weighs more than the other two tests: user-term wins although it is NoDisplay and
    // another.desktop is both shown and earlier by id.
    EXPECT_EQ(id("Other"), "user-term.desktop"); // the user's folder first
    // NoDisplay only ranks an entry lower in a tie. With no rival, a hidden entry still answers
    // for its window.
    EXPECT_EQ(id("Sole"), "sole.desktop");
}

TEST(WindowMatch, SharedLaunchersNeverDecide)
{
    // Bare program names without a folder. Both python3 and python3.11 are listed, so a version at
    // the end must not hide an interpreter.
    for (const char* launcher : {"flatpak", "env", "java", "wine", "steam", "mono", "python3", "python3.11", "sh",
                                 "libreoffice", "soffice.bin", "xdg-open"})
        EXPECT_TRUE(isSharedLauncher(launcher)) << launcher;
    // Near misses: shotwell, javaws-viewer and steamroller begin with sh, java and steam, so
    // comparing prefixes would wrongly rule them out, and gimp-2.10 shows that a version number
    // alone does not make a launcher.
    for (const char* program : {"xterm", "gimp-2.10", "shotwell", "javaws-viewer", "steamroller"})
        EXPECT_FALSE(isSharedLauncher(program)) << program;
}

TEST(ApplicationKey, GroupsByEntryOrOwnIdentityNeverByAForeignNumber)
{
    const DesktopCatalog catalog(fixtureEntries());
    // Matches first and then asks for the key with the same window and process, because the key
    // falls back on those raw facts when no entry was found. The prefix (class:, process:,
    // window:, script:) tells which fact was used.
    const auto key = [&](WindowIdentity w, const ProcessFacts& p, int32_t pid, uint32_t window) {
        return applicationKey(catalog.match(w, p), catalog, w, p, pid, window);
    };
    // Two xterm processes are one application.
    EXPECT_EQ(key({"xterm", "XTerm"}, local("/usr/bin/xterm", {"xterm"}), 4100, 1),
              key({"xterm", "XTerm"}, local("/usr/bin/xterm", {"xterm"}), 4200, 2));
    // Two Flatpak windows that both say pid 2 are two applications.
    EXPECT_NE(key({"gimp-2.10", "Gimp-2.10"}, notOurs, 2, 3),
              key({"gnome-calculator", "Gnome-calculator", "org.gnome.Calculator"}, notOurs, 2, 4));
    // The key takes the class, Gimp-2.10, not the instance gimp-2.10, and leaves out the pid,
    // which many sandboxes report alike.
    EXPECT_EQ(key({"gimp-2.10", "Gimp-2.10"}, notOurs, 2, 3), "class:Gimp-2.10");
    // xlogo sets no _NET_WM_PID: its class is its identity.
    EXPECT_EQ(key({"xlogo", "XLogo"}, notOurs, 0, 5), "class:XLogo");
    // A window with no class goes by its process, or stands alone.
    EXPECT_EQ(key({}, local("/usr/bin/sleep", {"sleep", "300"}), 4300, 6), "process:4300");
    // A pid of 2 is given but the process is not ours, so the number says nothing here and the
    // window's own id is used. The local sleep above may use its pid.
    EXPECT_EQ(key({}, notOurs, 2, 7), "window:7");
    // Two scripts of one interpreter, neither with a class, are two applications.
    EXPECT_EQ(key({}, local("/usr/bin/python3.11", {"python3", "/opt/a.py"}), 4400, 8), "script:/opt/a.py");
}

// Six Python clients without an entry: six applications on the strip, each reachable, none at
// the interpreter's path.
TEST(OwnIdentity, ApplicationsOfOneInterpreterStayApartAndNoneLivesAtIt)
{
    const std::string python = "/usr/bin/python3.11";
    const struct {
        WindowIdentity window;
        ProcessFacts process;
        // Expected identifier, location and name, in that order. The identifier is the class, else
        // the instance (gamma), else the script's path (delta), else empty (sleep). The location
        // is an absolute script path or a program that is no interpreter; the relative tool.py,
        // the bare python3 and the java -jar client get none. The name is the file name of the
        // script or program, or the identifier when there is neither, as for Epsilon.
        OwnIdentity own;
    } clients[] = {
        {{"a", "Alpha"}, local(python, {"python3", "/opt/alpha/run.py"}), {"Alpha", "/opt/alpha/run.py", "run.py"}},
        {{"b", "Beta"}, local(python, {"python3", "/opt/beta/run.py"}), {"Beta", "/opt/beta/run.py", "run.py"}},
        {{"gamma", ""}, local(python, {"python3", "-u", "tool.py"}), {"gamma", "", "tool.py"}},
        {{"", ""},
         local(python, {"/usr/bin/python3", "/opt/delta.py"}),
         {"/opt/delta.py", "/opt/delta.py", "delta.py"}},
        {{"", ""}, local("/usr/bin/sleep", {"sleep", "9"}), {"", "/usr/bin/sleep", "sleep"}},
        {{"e", "Epsilon"}, local(python, {"python3"}), {"Epsilon", "", "Epsilon"}},
        {{"z", "Zeta"}, local("/usr/lib/jvm/bin/java", {"java", "-jar", "z.jar"}), {"Zeta", "", "Zeta"}},
        {{"xlogo", "XLogo"}, local("/usr/bin/xlogo", {"xlogo"}), {"XLogo", "/usr/bin/xlogo", "xlogo"}},
        {{"r", "Remote"}, notOurs, {"Remote", "", "Remote"}},
    };
    // Must be complete before the index below is built: the index answers with pointers into this
    // vector, and a later push_back could move its elements.
    std::vector<RunningApp> running;
    for (const auto& c : clients) {
        const OwnIdentity own = ownIdentity(c.window, c.process);
        EXPECT_EQ(own, c.own) << c.own.identifier;
        // The size is read before the element is added, so the nine clients get the distinct pids
        // 100 to 108.
        running.push_back(
            {int32_t(100 + running.size()), own.identifier, own.location, own.name, ActivationPolicy::Regular});
    }
    const std::vector<AppEntry> offered = candidateEntries({}, running, 0, true, false);
    // Two applications merged into one would make the list shorter. It has to be fatal, because
    // the loop pairs the two lists by position.
    ASSERT_EQ(offered.size(), running.size());
    const RunningIndex index(running);
    // Comparing addresses proves that the very application was found, not a similar one. Clients
    // with no location must be found by identifier, and sleep, with no identifier, by its
    // location.
    for (size_t i = 0; i < offered.size(); ++i)
        EXPECT_EQ(index.find(offered[i]), &running[i]) << offered[i].id;
}

} // namespace
} // namespace tabulo
