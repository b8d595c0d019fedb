// The acceptance run against the fake library: command order, pauses, report, switches, permissions.
#include <filesystem>
#include <numeric>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "config/json_text.h"
#include "fakes.h"
#include "host/acceptance.h"
#include "tests/config/support/temp_dir.h"

using nlohmann::json;
using Commands = std::vector<std::string>;

namespace {

// Queued twice by SetUp, so the first import pins both applications and the repeat brings the same
// two and counts as unchanged.
const json dockApps = {
    {"apps",
     {{{"id", "org.example.Editor"}, {"name", "Editor"}, {"path", "/apps/Editor.app"}, {"policy", "auto"}},
      {{"id", "org.example.Viewer"}, {"name", "Viewer"}, {"path", "/apps/Viewer.app"}, {"policy", "auto"}}}},
    {"skipped", json::array()},
    {"readable", true}};

class AcceptanceRun : public ::testing::Test {
protected:
    TempDir dir;
    fakes::FakeShell shell;
    fakes::FakeNative native;
    // The parent "qa" does not exist either: one test checks the mode it is created with, another
    // puts a plain file in its place.
    host::Desktop desktop {shell, dir.file("data/config.json"), dir.file("qa/run")};
    host::QaSwitches switches;
    std::vector<double> pauses;
    // The pause at which the application starts quitting; none by default.
    size_t quitAtPause = SIZE_MAX;

    // Answers are used up in order, one per call. A test that needs a different second import has
    // to start from a fresh fake, because these two are already queued.
    void SetUp() override
    {
        desktop.native = native;
        desktop.prefs = config::Default();
        native.answer("import", dockApps);
        native.answer("import", dockApps);
    }
    // Runs the whole script without sleeping: each pause is recorded, and the callback's result
    // tells the run whether to go on. The size is compared after the push, so quitAtPause = 3 lets
    // pauses one and two pass and makes the third return false.
    void run()
    {
        host::runQA(desktop, switches, [this](double seconds) {
            pauses.push_back(seconds);
            return pauses.size() < quitAtPause;
        });
    }
    std::string qa(const std::string& name) const { return desktop.qaDir + "/" + name; }
    json report() const { return json::parse(TempDir::read(qa("native-report.json"))); }
    // The mask drops the file type but keeps the set-id and sticky bits, so 0700 must match
    // exactly. A missing path gives 0, which equals none of the expected modes.
    static unsigned mode(const std::string& path)
    {
        struct stat st { };
        return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
};

TEST_F(AcceptanceRun, drivesTheInterfaceInScriptOrderWithItsPauses)
{
    run();
    const Commands expected = {
        "import",         "configure",     "snapshot",    "settingsUpdate", // the first import is saved and pushed
        "settingsUpdate", "settingsShow", // show
        "import", // the repeat finds nothing new
        "snapshot",       "scroll",        "snapshot",    "appearance",     "capture",     "appearance",
        "capture",        "appearance",    "settingsTab", "capture",        "settingsTab", "capture",
        "settingsTab",    "qaSelfPreview", "snapshot",    "capture",        "previewStep", "snapshot",
        "capture",        "closeCard",     "snapshot",    "dockWrite"};
    EXPECT_EQ(native.commands(), expected);
    EXPECT_EQ(pauses, (std::vector<double> {2, 1, 0.5, 1, 0.5, 1, 0.7, 1, 1.5, 1, 0.5, 3, 1, 2, 1}));
    // 0.7 has no exact binary form, so the sum of the fifteen pauses is compared with a tolerance.
    EXPECT_NEAR(std::accumulate(pauses.begin(), pauses.end(), 0.0), 17.7, 1e-9);

    // The filter keeps the order of the calls, so the list also shows that each capture goes to
    // the directory belonging to the appearance, tab or preview set just before it.
    std::vector<json> args;
    for (const auto& call : native.calls())
        if (call.command == "scroll" || call.command == "appearance" || call.command == "settingsTab"
            || call.command == "capture" || call.command == "dockWrite")
            args.push_back(call.args);
    EXPECT_EQ(args,
              (std::vector<json> {
                  {{"step", 3}},
                  {{"dark", false}},
                  {{"directory", qa("light")}},
                  {{"dark", true}},
                  {{"directory", qa("dark")}},
                  {{"dark", false}},
                  {{"tab", "settings"}},
                  {{"directory", qa("preferences")}},
                  {{"tab", "add"}},
                  {{"directory", qa("add")}},
                  {{"tab", "apps"}},
                  {{"directory", qa("preview")}},
                  {{"directory", qa("preview-next")}},
                  {{"autohide", true}, {"autohide-delay", 315360000}},
              }));
    // Bare digits without a newline: the comparison covers the whole file.
    EXPECT_EQ(TempDir::read(qa("pid")), "4242");
    // A run that reaches its end leaves the application open; only exitDuringScroll makes it quit.
    EXPECT_EQ(shell.quitRequests, 0);
}

TEST_F(AcceptanceRun, reportHoldsEverySlotWithKeysAscendingAndFailedSnapshotsAsNull)
{
    // The six outcomes queued here meet the six snapshot calls of the script in order: after the
    // import, before the scroll, after it, self preview, next preview, card closed. A failure
    // takes its place in the queue like an answer.
    native.answer("snapshot", json::object()); // read back after the first import is saved
    native.answer("snapshot", {{"offset", 0}});
    native.fail("snapshot", "原生模块没有响应");
    native.answer("snapshot", {{"preview", {{"index", 0}, {"state", "live"}}}, {"card", "self"}});
    native.answer("snapshot", {{"preview", {{"index", 1}}}});
    native.answer("snapshot", {{"card", ""}});
    native.fail("dockWrite", "验收模式禁用 Dock 写入");
    run();

    const std::string text = TempDir::read(qa("native-report.json"));
    const json r = json::parse(text);
    // The parsed object holds its keys sorted, so encoding it again gives the ascending form.
    // Comparing that with the raw text is what checks the order in the file; the key list below
    // checks which keys exist.
    EXPECT_EQ(text, config::hostDump(r, 2)) << "two-space indent, keys ascending";
    Commands keys;
    for (const auto& [key, value] : r.items())
        keys.push_back(key);
    EXPECT_EQ(keys,
              (Commands {"afterClose", "afterScroll", "before", "dockWriteBlocked", "nextPreview", "pinned",
                         "repeatImportCount", "repeatImportUnchanged", "selfPreview"}));
    EXPECT_EQ(r["before"], json({{"offset", 0}}));
    // A failed snapshot does not end the run: its slot is null and the later slots are still
    // filled.
    EXPECT_TRUE(r["afterScroll"].is_null());
    EXPECT_EQ(r["selfPreview"]["card"], "self");
    EXPECT_EQ(r["nextPreview"]["preview"]["index"], 1);
    EXPECT_EQ(r["afterClose"], json({{"card", ""}}));
    EXPECT_EQ(r["dockWriteBlocked"], "验收模式禁用 Dock 写入");
    EXPECT_EQ(r["pinned"].size(), 2u);
    EXPECT_EQ(r["pinned"][0]["id"], "org.example.Editor");
    EXPECT_EQ(r["repeatImportCount"], 2);
    EXPECT_EQ(r["repeatImportUnchanged"], true);
}

TEST_F(AcceptanceRun, anAcceptedDockWriteAndAGrowingRepeatImportShowInTheReport)
{
    // A new fake drops the two equal import answers from SetUp, and desktop.native is assigned
    // again so that the run talks to it.
    native = fakes::FakeNative();
    desktop.native = native;
    native.answer("import", dockApps);
    json more = dockApps;
    more["apps"].push_back(
        {{"id", "org.example.Notes"}, {"name", "Notes"}, {"path", "/apps/Notes.app"}, {"policy", "auto"}});
    native.answer("import", more);
    run();
    const json r = report();
    // No failure is scripted for dockWrite, so the call succeeds and the key is left out instead
    // of being written as null.
    EXPECT_FALSE(r.contains("dockWriteBlocked"));
    // The pinned slot holds the result of the first import, two applications, although the repeat
    // returns three.
    EXPECT_EQ(r["pinned"].size(), 2u);
    EXPECT_EQ(r["repeatImportCount"], 3);
    EXPECT_EQ(r["repeatImportUnchanged"], false);
}

TEST_F(AcceptanceRun, stepsBackwardsOnlyWhenThePreviewOpenedOnIndexOne)
{
    // The index has to equal the number one, so 1.0 counts and the text "1" does not. Whatever
    // else comes back, even no snapshot at all, steps forward.
    const struct {
        const char* name;
        std::optional<json> selfPreview; // nullopt: the snapshot fails
        int step;
    } cases[] = {
        {"index 1 steps back", json {{"preview", {{"index", 1}}}}, -1},
        {"index 1.0 steps back", json {{"preview", {{"index", 1.0}}}}, -1},
        {"index 0 steps forward", json {{"preview", {{"index", 0}}}}, 1},
        {"index 2 steps forward", json {{"preview", {{"index", 2}}}}, 1},
        {"index as text steps forward", json {{"preview", {{"index", "1"}}}}, 1},
        {"empty preview steps forward", json {{"preview", json::object()}}, 1},
        {"failed snapshot steps forward", std::nullopt, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new fake and default preferences, or leftover answers and the
        // applications pinned by the case before would change what its imports do.
        native = fakes::FakeNative();
        desktop.native = native;
        desktop.prefs = config::Default();
        native.answer("import", dockApps);
        native.answer("import", dockApps);
        // These use up the three snapshots before the self preview, so the case's own answer meets
        // the fourth.
        for (int i = 0; i < 3; ++i) // saved import, before, afterScroll
            native.answer("snapshot", json::object());
        if (c.selfPreview)
            native.answer("snapshot", *c.selfPreview);
        else
            native.fail("snapshot", "原生模块没有响应");
        run();
        EXPECT_EQ(native.lastArgs("previewStep"), json({{"step", c.step}}));
    }
}

TEST_F(AcceptanceRun, leavesPrivateDirectoriesAndFiles)
{
    // Under this mask plain creation would give 0755 and 0644, so the 0700 and 0600 below must
    // come from the code itself. The old mask is restored before anything can fail.
    const mode_t old = ::umask(022);
    run();
    ::umask(old);
    for (const char* name : {"", "/light", "/dark", "/preferences", "/add", "/preview", "/preview-next"})
        EXPECT_EQ(mode(desktop.qaDir + name), 0700u) << name;
    EXPECT_EQ(mode(dir.file("qa")), 0700u) << "a missing parent is created private too";
    EXPECT_EQ(mode(qa("pid")), 0600u);
    EXPECT_EQ(mode(qa("native-report.json")), 0600u);
    for (const auto& entry : std::filesystem::directory_iterator(desktop.qaDir))
        EXPECT_EQ(entry.path().filename().string().find(".XXXXXX"), std::string::npos) << "no temporary file is left";
}

TEST_F(AcceptanceRun, exitDuringScrollScrollsAndQuitsRightAfterTheImport)
{
    switches.exitDuringScroll = true;
    run();
    EXPECT_EQ(native.commands().back(), "scroll");
    EXPECT_EQ(native.lastArgs("scroll"), json({{"step", 1}}));
    EXPECT_EQ(native.count("import"), 1);
    EXPECT_TRUE(desktop.closing);
    EXPECT_EQ(shell.quitRequests, 1);
    // Only the opening pause happens; the scroll and the quit follow the import without waiting.
    EXPECT_EQ(pauses, std::vector<double> {2});
    Commands files;
    for (const auto& entry : std::filesystem::directory_iterator(desktop.qaDir))
        files.push_back(entry.path().filename().string());
    // The pid file is written at the start, while no capture directory and no report has been made
    // yet.
    EXPECT_EQ(files, Commands {"pid"});
}

TEST_F(AcceptanceRun, animationHoldWritesTheOpenPreviewAndHoldsFiveSeconds)
{
    switches.animationHold = true;
    for (int i = 0; i < 3; ++i)
        native.answer("snapshot", json::object());
    native.answer("snapshot", {{"preview", {{"state", "live"}, {"frames", 2}}}, {"note", "<&>"}});
    run();
    EXPECT_EQ(TempDir::read(qa("preview-ready.json")),
              R"({"note":"\u003c\u0026\u003e","preview":{"frames":2,"state":"live"}})");
    EXPECT_EQ(mode(qa("preview-ready.json")), 0600u);
    // This is the plain run's list with one extra pause of 5 between the 1 and the 2 near the end,
    // sixteen in all.
    EXPECT_EQ(pauses, (std::vector<double> {2, 1, 0.5, 1, 0.5, 1, 0.7, 1, 1.5, 1, 0.5, 3, 1, 5, 2, 1}));
    EXPECT_FALSE(std::filesystem::exists(qa("preview-ready.json.XXXXXX")));
}

TEST_F(AcceptanceRun, keepPreviewOpensTheSelfPreviewAgainAfterTheReport)
{
    switches.keepPreview = true;
    run();
    // The second self preview is the very last command, after the report's closing dockWrite, so
    // the preview is still open when the run ends.
    EXPECT_EQ(native.commands().back(), "qaSelfPreview");
    EXPECT_EQ(native.count("qaSelfPreview"), 2);
    EXPECT_TRUE(std::filesystem::exists(qa("native-report.json")));
    EXPECT_FALSE(std::filesystem::exists(qa("preview-ready.json")));
}

TEST_F(AcceptanceRun, aQuitDuringTheRunEndsItWithoutAReport)
{
    // The run ends between the first appearance change and the capture that would follow it.
    quitAtPause = 3; // while waiting after the scroll
    run();
    EXPECT_EQ(native.count("appearance"), 1);
    EXPECT_EQ(native.count("capture"), 0);
    EXPECT_FALSE(std::filesystem::exists(qa("native-report.json")));

    // Once the main loop takes no more work, nothing is sent from the background task.
    native.clear();
    shell.mainLoopGone = true;
    quitAtPause = SIZE_MAX;
    // Must be emptied before the second run, because run() appends to it and compares its size
    // with quitAtPause.
    pauses.clear();
    run();
    EXPECT_TRUE(native.calls().empty());
    EXPECT_EQ(pauses, std::vector<double> {2});
}

TEST_F(AcceptanceRun, anUnusableDirectoryStopsTheRunBeforeAnyCommand)
{
    // A plain file named "qa" makes it impossible to create "qa/run". The run gives up even before
    // its opening pause.
    dir.write("qa", "a file where the directory should be");
    run();
    EXPECT_TRUE(native.calls().empty());
    EXPECT_TRUE(pauses.empty());
}

} // namespace
