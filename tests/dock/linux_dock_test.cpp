// Plank and GNOME's dock as the Dock: hide, keep, restore exactly, import, and the dock choice.
#include <climits>
#include <cstdlib>
#include <filesystem>

#include <gio/gio.h>
#include <gtest/gtest.h>

#include "native/dock/app_locator.h"
#include "native/dock/dock.h"
#include "native/dock/dock_source.h"
#include "native/dock/gnome_dock.h"
#include "native/dock/plank_dock.h"
#include "native/platform/gsettings_keys.h"
#include "support/dock_fakes.h"

namespace tabulo::dock {
namespace {

using nlohmann::json;
using testing::dataPath;
using testing::ScratchDir;
using testing::writeText;

// Test copies of the two docks' schemas on the memory backend, set up before GSettings first
// looks for schemas (it does so once per process).
class SchemaEnvironment : public ::testing::Environment {
public:
    // googletest calls this after the tests are registered and before the first one runs, early
    // enough for both variables to be read by GSettings.
    void SetUp() override
    {
        const std::string command = "glib-compile-schemas --targetdir=" + dir_.path() + " " + dataPath("schemas");
        // A fatal failure here keeps googletest from running the tests, which would otherwise go
        // on without the schemas.
        ASSERT_EQ(std::system(command.c_str()), 0);
        setenv("GSETTINGS_SCHEMA_DIR", dir_.path().c_str(), 1);
        // The memory backend keeps values inside this process, so the account's own dock settings
        // are neither read nor changed. The values do last from one test to the next, which is why
        // tests begin with resetAll().
        setenv("GSETTINGS_BACKEND", "memory", 1);
    }

private:
    ScratchDir dir_;
};
const auto* const schemas = ::testing::AddGlobalTestEnvironment(new SchemaEnvironment);

SettingsHandle plankDock(const std::string& name)
{
    // The schema has no fixed path: each dock keeps its own values under its name. GSettings wants
    // such a path to begin and end with a slash.
    std::string path = "/net/launchpad/plank/docks/" + name + "/";
    return openSettings("net.launchpad.plank.dock.settings", path.c_str());
}

// Every key back at its default, as on a fresh account.
void resetAll()
{
    auto plank = openSettings("net.launchpad.plank");
    ASSERT_TRUE(plank);
    g_settings_reset(plank.get(), "enabled-docks");
    for (const char* name : {"dock1", "dock2"}) {
        auto dock = plankDock(name);
        for (const char* key : {"dock-items", "hide-mode", "unhide-delay"})
            g_settings_reset(dock.get(), key);
    }
    auto gnome = openSettings(dashToDockSchema);
    for (const char* key : {"dock-fixed", "autohide", "intellihide", "show-delay"})
        g_settings_reset(gnome.get(), key);
    // The temporary handle lives until the end of the full expression, so the pointer from get()
    // is still valid during the call. Storing that pointer for later use would leave it dangling.
    g_settings_reset(openSettings("org.gnome.shell").get(), "favorite-apps");
}

// {key: user value or null} of the given keys.
json userValues(GSettings* settings, std::initializer_list<const char*> keys)
{
    // A null marks a key the user never set. This tells a key at its default from one that was
    // written with the same value as the default, a difference a restore must keep.
    json values = json::object();
    for (const char* key : keys)
        values[key] = userValue(settings, key);
    return values;
}

void setEnabledDocks(std::initializer_list<const char*> names)
{
    std::vector<const char*> list(names);
    // GSettings takes a C array of strings that ends with a null pointer.
    list.push_back(nullptr);
    g_settings_set_strv(openSettings("net.launchpad.plank").get(), "enabled-docks", list.data());
}

// Runs the keeper one tick at a time on a given dock. The error text lives on between ticks
// because maintainDock receives the same string each time, and the events are collected. The
// source is held by reference and must outlive the run.
class KeeperRun {
public:
    explicit KeeperRun(DockSource& source)
        : source_(source)
    {
    }
    void tick()
    {
        maintainDock(
            true, false, error, [this](const std::string& text) { events.push_back(text); }, *source_.domain,
            *source_.restarter);
    }
    std::string error;
    std::vector<std::string> events;

private:
    DockSource& source_;
};

TEST(PlankDock, HidesEveryDockAndRestoresEachOneExactlyWithDefaultsReset)
{
    resetAll();
    setEnabledDocks({"dock1", "dock2"});
    // dock1 as the user set it; dock2 untouched (both keys at their defaults).
    g_settings_set_string(plankDock("dock1").get(), "hide-mode", "dodge-maximized");
    g_settings_set_int(plankDock("dock1").get(), "unhide-delay", 400);
    // Taken before anything is hidden, to compare with after the restore.
    const json dock1Before = userValues(plankDock("dock1").get(), {"hide-mode", "unhide-delay"});

    DockSource plank = openDockSource(DockKind::Plank);
    const json backup = dockRead(*plank.domain).value();
    // The mode "dodge-maximized" reads as not hiding, and the delay reads as 0 although dock1 has
    // 400. These two common fields cannot bring dock1 back exactly; the values of each dock travel
    // in the backup under sourceStateKey.
    EXPECT_EQ(backup["autohide"], false);
    EXPECT_EQ(backup["autohide-delay"], 0.0);
    EXPECT_FALSE(dockIsHidden(backup));

    KeeperRun keeper(plank);
    keeper.tick();
    EXPECT_EQ(keeper.error, "");
    for (const char* name : {"dock1", "dock2"}) {
        SCOPED_TRACE(name);
        // Plank's delay is a whole number of milliseconds, while the common delay is in seconds.
        // The hidden delay does not fit once multiplied by 1000, so it is written as INT_MAX. Both
        // docks are changed, including the one the user never touched.
        EXPECT_EQ(userValues(plankDock(name).get(), {"hide-mode", "unhide-delay"}),
                  json({{"hide-mode", "auto"}, {"unhide-delay", INT_MAX}}));
    }
    // The clamped delay reads back as the hidden one, so the keeper rests.
    const json hidden = dockRead(*plank.domain).value();
    EXPECT_EQ(hidden["autohide-delay"], hiddenDelay);
    EXPECT_TRUE(dockIsHidden(hidden));

    // A hand change to one dock is put back at the next tick.
    g_settings_set_string(plankDock("dock2").get(), "hide-mode", "none");
    // One visible dock out of two is enough for the whole to count as not hidden.
    EXPECT_FALSE(dockIsHidden(dockRead(*plank.domain).value()));
    keeper.tick();
    EXPECT_TRUE(dockIsHidden(dockRead(*plank.domain).value()));

    // The backup passes through the host's file, where numbers become doubles.
    json stored = json::parse(backup.dump());
    // Dumping and parsing alone would keep 400 a whole number, so the double is put in by hand.
    // The restore must still write it to an integer key.
    stored[sourceStateKey]["docks"]["dock1"]["unhide-delay"] = 400.0;
    auto restored = dockWrite(stored, *plank.domain, *plank.restarter);
    ASSERT_TRUE(restored) << restored.error().description;
    EXPECT_EQ(userValues(plankDock("dock1").get(), {"hide-mode", "unhide-delay"}), dock1Before);
    // Null means the keys were reset; writing the default values into them would not pass.
    EXPECT_EQ(userValues(plankDock("dock2").get(), {"hide-mode", "unhide-delay"}),
              json({{"hide-mode", nullptr}, {"unhide-delay", nullptr}}));
}

TEST(PlankDock, BackupsWithoutTheSourceStateStillRestore)
{
    struct Case {
        const char* name;
        json backup;
        json expected;
    };
    // Without the state of each dock, the two common fields are translated. autohide true gives
    // "auto", false gives "none", and null resets the key. Seconds become milliseconds, so 0.5
    // gives 500 and 1.0 gives 1000. State saved from GNOME's dock must not be applied to Plank, so
    // the last case falls back to the same translation.
    const Case cases[] = {
        {"a backup from before: shown, delay never set",
         {{"autohide", false}, {"autohide-delay", nullptr}},
         {{"hide-mode", "none"}, {"unhide-delay", nullptr}}},
        {"both unset",
         {{"autohide", nullptr}, {"autohide-delay", nullptr}},
         {{"hide-mode", nullptr}, {"unhide-delay", nullptr}}},
        {"hidden with half a second",
         {{"autohide", true}, {"autohide-delay", 0.5}},
         {{"hide-mode", "auto"}, {"unhide-delay", 500}}},
        {"another dock's state is ignored",
         {{"autohide", false},
          {"autohide-delay", 1.0},
          {sourceStateKey, {{"source", "gnome"}, {"keys", json::object()}}}},
         {{"hide-mode", "none"}, {"unhide-delay", 1000}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetAll();
        DockSource plank = openDockSource(DockKind::Plank);
        // Hides the dock first, so that a null expected afterwards shows a reset and not a key
        // that was never written.
        KeeperRun(plank).tick();
        auto written = dockWrite(c.backup, *plank.domain, *plank.restarter);
        ASSERT_TRUE(written) << written.error().description;
        EXPECT_EQ(userValues(plankDock("dock1").get(), {"hide-mode", "unhide-delay"}), c.expected);
    }
}

TEST(LinuxDocks, ValuesThatDoNotFitAreNotSavedAndChangeNothing)
{
    for (DockKind kind : {DockKind::Plank, DockKind::Gnome}) {
        resetAll();
        DockSource source = openDockSource(kind);
        const json before = dockRead(*source.domain).value();
        // In each value one field is good and the other has the wrong type. Writing the good one
        // before checking the other would leave a half-made change, which the comparison with the
        // earlier reading catches.
        for (const json& bad : {json {{"autohide", "yes"}, {"autohide-delay", 1.0}},
                                json {{"autohide", true}, {"autohide-delay", "10"}}}) {
            auto written = dockWrite(bad, *source.domain, *source.restarter);
            ASSERT_FALSE(written);
            EXPECT_EQ(written.error().code, 2);
            EXPECT_EQ(written.error().description, "无法保存 Dock 设置");
            EXPECT_EQ(dockRead(*source.domain).value(), before);
        }
    }
}

TEST(GnomeDock, HidesAndRestoresTheFourKeysExactly)
{
    const char* const keys[] = {"dock-fixed", "autohide", "intellihide", "show-delay"};
    resetAll();
    auto dock = openSettings(dashToDockSchema);
    g_settings_set_boolean(dock.get(), "dock-fixed", TRUE); // Ubuntu's choice; the rest at defaults
    const json before = userValues(dock.get(), {"dock-fixed", "autohide", "intellihide", "show-delay"});

    DockSource gnome = openDockSource(DockKind::Gnome);
    const json backup = dockRead(*gnome.domain).value();
    EXPECT_EQ(backup["autohide"], false);
    // The user never set show-delay, so this is the schema's default as read. The restore must
    // still leave the key unset and not write 0.25 into it.
    EXPECT_EQ(backup["autohide-delay"], 0.25);

    KeeperRun keeper(gnome);
    keeper.tick();
    EXPECT_EQ(keeper.error, "");
    EXPECT_EQ(userValues(dock.get(), {"dock-fixed", "autohide", "intellihide", "show-delay"}),
              json({{"dock-fixed", false}, {"autohide", true}, {"intellihide", false}, {"show-delay", hiddenDelay}}));
    EXPECT_TRUE(dockIsHidden(dockRead(*gnome.domain).value()));

    g_settings_set_boolean(dock.get(), "intellihide", TRUE); // by hand
    keeper.tick();
    EXPECT_TRUE(dockIsHidden(dockRead(*gnome.domain).value()));

    auto restored = dockWrite(json::parse(backup.dump()), *gnome.domain, *gnome.restarter);
    ASSERT_TRUE(restored) << restored.error().description;
    EXPECT_EQ(userValues(dock.get(), {"dock-fixed", "autohide", "intellihide", "show-delay"}), before);
    // Goes through the keys that had no user value and names the one at fault if it was written
    // instead of reset.
    for (const char* key : keys)
        if (before[key].is_null()) {
            EXPECT_EQ(userValue(dock.get(), key), nullptr) << key << " must be at its default again";
        }

    // A backup from before the source state: shown means a fixed dock.
    ASSERT_TRUE(dockWrite({{"autohide", false}, {"autohide-delay", nullptr}}, *gnome.domain, *gnome.restarter));
    // With no saved state, autohide false turns into dock-fixed true, and the null delay resets
    // show-delay.
    EXPECT_EQ(userValue(dock.get(), "dock-fixed"), true);
    EXPECT_EQ(userValue(dock.get(), "show-delay"), nullptr);
}

class LauncherImport : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetAll();
        // Two applications and one link entry. The application in the org folder gets the id
        // org-files.desktop, so the tests also cover ids that span a folder.
        writeText(apps_ / "editor.desktop", "[Desktop Entry]\nType=Application\nName=Editor\nExec=true\n");
        writeText(apps_ / "org/files.desktop", "[Desktop Entry]\nType=Application\nName=Files\nExec=true\n");
        writeText(apps_ / "link.desktop", "[Desktop Entry]\nType=Link\nName=Site\nURL=https://example.org\n");
    }
    // Does no percent-encoding, so a test that wants an encoded name writes it that way itself.
    std::string url(const std::string& file) const { return "file://" + apps_.path() + "/" + file; }

    ScratchDir apps_;
    ScratchDir config_;
    // Built from apps_ and therefore declared after it.
    RootsAppLocator locator_ {{apps_.path()}};
};

TEST_F(LauncherImport, PlankGivesItsLaunchersInDockOrderWithTheSkipRules)
{
    const std::string folder = config_ / "plank/dock1/launchers/";
    auto item = [&](const std::string& file, const std::string& launcher) {
        writeText(folder + file, "[PlankDockItemPreferences]\nLauncher=" + launcher + "\n");
    };
    item("files.dockitem", url("org/files.desktop"));
    // A docklet is not a desktop file and is reported as an entry that is no application.
    item("trash.dockitem", "docklet://trash");
    item("editor.dockitem", url("editor.desktop"));
    // The same application a second time is dropped without being listed as skipped.
    item("editor-again.dockitem", url("editor.desktop"));
    item("home.dockitem", "file://" + config_.path());
    // The %20 is decoded for the report, which names "old tool" and says that it no longer exists.
    item("old.dockitem", url("old%20tool.desktop"));
    item("site.dockitem", url("link.desktop"));
    // Not named in dock-items, yet it is read and counted. Its path is gone, but its file name
    // leads to editor.desktop, which is already in the list, so it shows up neither as a second
    // application nor as skipped.
    item("zz-unlisted.dockitem", "file:///moved/away/editor.desktop");
    // Files stands before Editor, against the alphabet, so the result shows that the order comes
    // from this key and not from the file names.
    const char* order[] = {"files.dockitem", "trash.dockitem", "editor.dockitem", "editor-again.dockitem",
                           "home.dockitem",  "old.dockitem",   "site.dockitem",   nullptr};
    g_settings_set_strv(plankDock("dock1").get(), "dock-items", order);

    PlankLaunchers plank(config_.path());
    const json result = launcherImport(plank, locator_, {apps_.path()});
    EXPECT_EQ(result["apps"],
              json::parse(R"([
        {"id": "org-files.desktop", "name": "Files", "path": ")"
                          + apps_.path() + R"(/org/files.desktop", "policy": "auto"},
        {"id": "editor.desktop", "name": "Editor", "path": ")"
                          + apps_.path() + R"(/editor.desktop", "policy": "auto"}])"));
    // Each reason names what the user would recognise: a folder by its last part, a missing
    // program by its decoded name, and the link entry by its file name, not its title "Site".
    EXPECT_EQ(result["skipped"],
              json({"非应用条目", std::filesystem::path(config_.path()).filename().string(), "old tool（已不存在）",
                    "link"}));
    // Seven listed items and one unlisted: two applications, four skipped and two repeats of the
    // editor.
    EXPECT_EQ(result["sourceCount"], 8);
    EXPECT_EQ(result["readable"], true);
}

TEST_F(LauncherImport, GnomeResolvesFavouriteIdsThroughTheApplicationFolders)
{
    const char* favorites[] = {"editor.desktop", "org-files.desktop", "missing.desktop", "editor.desktop", "", nullptr};
    g_settings_set_strv(openSettings("org.gnome.shell").get(), "favorite-apps", favorites);

    GnomeFavorites gnome;
    const json result = launcherImport(gnome, locator_, {apps_.path()});
    ASSERT_EQ(result["apps"].size(), 2u);
    EXPECT_EQ(result["apps"][0]["id"], "editor.desktop");
    // The dash in org-files.desktop stands for a folder, so the id leads to org/files.desktop.
    EXPECT_EQ(result["apps"][1]["path"], apps_.path() + "/org/files.desktop");
    EXPECT_EQ(result["skipped"], json({"missing（已不存在）", "非应用条目"}));
    // Five favourites: two applications, two skipped and one repeat of editor.desktop, which again
    // goes unreported.
    EXPECT_EQ(result["sourceCount"], 5);
}

TEST(DockChoice, PlankFirstThenGnomeWithItsDockElseNone)
{
    // Plank wins whenever the first argument is true. GNOME needs both others: the second alone or
    // the third alone gives no dock.
    EXPECT_EQ(pickDock(true, true, true), DockKind::Plank);
    EXPECT_EQ(pickDock(false, true, true), DockKind::Gnome);
    EXPECT_EQ(pickDock(false, true, false), DockKind::None);
    EXPECT_EQ(pickDock(false, false, true), DockKind::None) << "never the property-list file by itself";
    EXPECT_EQ(dockKindNamed("plank"), DockKind::Plank);
    EXPECT_EQ(dockKindNamed("gnome"), DockKind::Gnome);
    EXPECT_EQ(dockKindNamed("plist"), DockKind::PropertyList);
    EXPECT_EQ(dockKindNamed("none"), DockKind::None);
    // Names must match in case as well; an unknown one gives no value, which is not the same as
    // the choice "none".
    EXPECT_EQ(dockKindNamed("Plank"), std::nullopt);

    testing::EnvOverride forced("TABULO_DOCK", "gnome");
    // The variable settles the choice, so the result does not depend on the desktop the test runs
    // on.
    EXPECT_EQ(chosenDock(), DockKind::Gnome);
}

TEST(DockChoice, WithoutADockNothingIsReadWrittenOrImported)
{
    ScratchDir home;
    // HOME points to an empty folder, so a settings file written there by any of the calls below
    // is caught by the last check.
    testing::EnvOverride homeVariable("HOME", home.path());
    testing::EnvOverride none("TABULO_DOCK", "none");
    const std::string noDock = "未检测到 Dock：本桌面没有运行 Plank 或 GNOME 的 Dock，无法隐藏或导入。";
    const auto written = dockWrite({{"autohide", true}, {"autohide-delay", 315360000}});
    ASSERT_FALSE(written) << "hiding is not reported as done";
    EXPECT_EQ(written.error().description, noDock);
    // Reading fails too: two nulls would be taken for a Dock with nothing set and saved as its backup.
    const auto read = dockRead();
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().description, noDock);
    // The import does not fail as reading and writing do; it gives a result marked as not
    // readable.
    EXPECT_EQ(dockImport(testing::currentApplications())["readable"], false);
    std::string kept;
    maintainDock(true, false, kept, [](const std::string&) {});
    EXPECT_TRUE(std::filesystem::is_empty(home.path())) << "nothing is written into the home";
}

} // namespace
} // namespace tabulo::dock
