// The command table: answers without a controller, the event queue, screenRetry's late answer,
// acceptance-mode Dock writes and replacing a controller.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "native/controller/controller_platform.h"
#include "native/controller/native_controller.h"
#include "native/core/dispatcher.h"
#include "native/preview/screen_capture_access.h"
#include "support/fake_screen_capture.h"

namespace tabulo {
namespace {

using nlohmann::json;

// Expected when a probe ends without an error text.
constexpr const char* grantedMessage = "屏幕录制权限已生效。";
// Expected when a probe ends with an error text, and also at once when a retry finds another probe
// still running.
constexpr const char* notGrantedMessage = "权限尚未对当前进程生效；已授权请重新打开砚舟。";

class CommandsTest : public ::testing::Test {
protected:
    // The whole response, parsed.
    json send(const std::string& command, const json& args = nullptr)
    {
        // Arguments left out are sent as an explicit null, which the dispatcher reads as no
        // arguments. The dumped string is a temporary that lives until the call has returned, so
        // its c_str() stays valid.
        return json::parse(dispatcher.call(json {{"args", args}, {"command", command}}.dump().c_str()));
    }
    // For commands that must succeed: a failed answer marks the test as failed but does not stop
    // it. An answer without data gives null. Tests that expect a refusal use send() instead.
    json data(const std::string& command, const json& args = nullptr)
    {
        json response = send(command, args);
        EXPECT_EQ(response.at("ok"), true) << command << ": " << response.dump();
        return response.value("data", json());
    }
    static json screenResult(const char* message) { return {{"kind", "screenResult"}, {"message", message}}; }
    // The installed list once it satisfies `done` (the folders are read on the worker, and read
    // again a moment after they change); the last answer when it never does.
    json installedWhen(const std::function<bool(const json&)>& done)
    {
        QElapsedTimer clock;
        clock.start();
        json apps = data("installed");
        // The is_array() check comes first so that `done` is never handed the null that stands for
        // a list not read yet. Between two asks the event loop runs for up to 20 ms, so work
        // queued for this thread can finish; after 10 s the loop gives up and the caller's
        // expectations fail.
        while (!(apps.is_array() && done(apps)) && clock.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            apps = data("installed");
        }
        return apps;
    }
    static std::vector<std::string> names(const json& apps)
    {
        std::vector<std::string> out;
        for (const auto& app : apps)
            out.push_back(app.value("name", ""));
        return out;
    }
    static bool lists(const json& apps, const std::string& name)
    {
        const auto all = names(apps);
        return std::find(all.begin(), all.end(), name) != all.end();
    }

    // The order of these three members matters: the fake system is built on the log and the
    // dispatcher on the permission holder, and destruction runs the other way. Every test gets a
    // new set, so no counts or pending probes carry over.
    testing::FakeScreenCaptureLog screenLog;
    ScreenCaptureAccess screen {std::make_unique<testing::FakeScreenCaptureSystem>(screenLog)};
    Dispatcher dispatcher {screen};
};

// Success here means an empty value of the command's usual type: an array for events, an object
// for the others. The host can read the answer without knowing whether a controller exists.
TEST_F(CommandsTest, WithoutControllerEveryControllerCommandIsASuccessfulNoOp)
{
    const struct {
        const char* command;
        json args;
        json expected;
    } cases[] = {
        {"configure", {{"maxIcons", 5}}, json::object()},
        {"settingsUpdate", {{"loading", false}}, json::object()},
        {"settingsShow", nullptr, json::object()},
        {"settingsHide", nullptr, json::object()},
        {"settingsTab", {{"tab", 3}}, json::object()},
        {"qaSelfPreview", nullptr, json::object()},
        {"snapshot", nullptr, json::object()},
        {"appearance", {{"dark", true}}, json::object()},
        {"capture", {{"directory", "/nonexistent"}}, json::object()},
        {"events", nullptr, json::array()},
        {"launch", {{"id", "x"}, {"name", "X"}, {"path", "/nowhere/X.app"}, {"policy", "auto"}}, json::object()},
        {"all", nullptr, json::object()},
        {"dockSuspend", nullptr, json::object()},
        {"previewStep", {{"step", -1}}, json::object()},
        {"closeCard", nullptr, json::object()},
        {"scroll", nullptr, json::object()},
        {"hover", {{"index", 0}}, json::object()},
        {"stop", nullptr, json::object()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(data(c.command, c.args), c.expected) << c.command;
    // None of the commands above, launch included, may create a controller as a side effect.
    EXPECT_EQ(dispatcher.controller(), nullptr);
}

// Nothing answers from an index not read yet: the first reading runs on the worker, and until it
// is in, the installed list is null (the host asks again).
TEST_F(CommandsTest, CommandsThatNeedNoControllerAnswerWithTheirShapes)
{
    // This has to be the first call in the test: it checks the null given before the first reading
    // is in, and the next line waits for that reading.
    EXPECT_EQ(data("installed"), nullptr);
    EXPECT_TRUE(installedWhen([](const json&) { return true; }).is_array());
    const json imported = data("import");
    for (const char* key : {"apps", "skipped", "sourceCount", "readable"})
        EXPECT_TRUE(imported.contains(key)) << key;
    const json dock = data("dockRead");
    EXPECT_TRUE(dock.contains("autohide") && dock.contains("autohide-delay")) << dock.dump();
    // The prompt is deliberately a text instead of a boolean; the answer must keep its shape all
    // the same.
    const json permission = data("permission", {{"prompt", "yes"}});
    ASSERT_EQ(permission.size(), 1u);
    EXPECT_TRUE(permission.at("trusted").is_boolean());
}

// An entry added or removed shows in the list without anyone asking for a new walk.
TEST_F(CommandsTest, InstalledFollowsTheApplicationFoldersBetweenCalls)
{
    // The test run has to set XDG_DATA_HOME, since a path cannot be built from the null that
    // getenv returns otherwise. The extra folder "sub" shows that nested folders are followed too.
    const std::filesystem::path folder = std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "applications" / "sub";
    std::filesystem::create_directories(folder);
    // The baseline is taken after the folder exists, so the probe file is the only difference
    // between the two lists.
    const json before = installedWhen([](const json&) { return true; });
    ASSERT_TRUE(before.is_array());
    // The stream is a temporary: it closes at the end of this statement, so the file is fully
    // written before the wait begins.
    std::ofstream(folder / "probe.desktop") << "[Desktop Entry]\nType=Application\nExec=true\nName=Tabulo Probe\n";
    const json with = installedWhen([](const json& apps) { return lists(apps, "Tabulo Probe"); });
    // Exactly one more entry: the new one was added and none was lost or doubled by the second
    // reading.
    EXPECT_EQ(with.size(), before.size() + 1);
    EXPECT_TRUE(lists(with, "Tabulo Probe"));
    std::filesystem::remove(folder / "probe.desktop");
    // Waits for the probe to go, then compares all names in order, so the list must return to what
    // it was and not merely lose one entry.
    EXPECT_EQ(names(installedWhen([](const json& apps) { return !lists(apps, "Tabulo Probe"); })), names(before));
}

// One file name that is not UTF-8 once made the whole answer "编码失败".
TEST_F(CommandsTest, InstalledAnswersBesideAFileNameThatIsNotUtf8)
{
    const std::filesystem::path folder = std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "applications";
    std::filesystem::create_directories(folder);
    // The byte E9 opens a three-byte sequence in UTF-8, and the dot after it cannot continue one,
    // so this file name is invalid. The Name= text inside the file is plain ASCII.
    const std::filesystem::path bad = folder / "caf\xe9.desktop", good = folder / "tabulo-probe-good.desktop";
    std::ofstream(bad) << "[Desktop Entry]\nType=Application\nExec=true\nName=Tabulo Cafe\n";
    std::ofstream(good) << "[Desktop Entry]\nType=Application\nExec=true\nName=Tabulo Good\n";
    // Waits for both names at once, because a reading could fall between the two writes and list
    // only the first.
    const json apps =
        installedWhen([](const json& all) { return lists(all, "Tabulo Cafe") && lists(all, "Tabulo Good"); });
    // The files go before the checks, so a failed expectation leaves nothing behind for other
    // tests; `apps` already holds its own copy.
    std::filesystem::remove(bad);
    std::filesystem::remove(good);
    EXPECT_TRUE(lists(apps, "Tabulo Cafe")) << apps.dump();
    EXPECT_TRUE(lists(apps, "Tabulo Good"));
}

TEST_F(CommandsTest, SnapshotReportsThePermissionHolderTheCommandsUse)
{
    data("start");
    EXPECT_EQ(data("snapshot")["screenCapture"], false);
    // The retry only starts a probe; nothing is decided until the fake log answers it. An answer
    // without an error text means the capture works, and the snapshot must then show it.
    data("screenRetry");
    screenLog.answer(std::nullopt);
    const json snapshot = data("snapshot");
    EXPECT_EQ(snapshot["screenCapture"], true);
    EXPECT_EQ(snapshot["screenCaptureStatus"], "已生效");
    EXPECT_EQ(snapshot["card"], "");
    EXPECT_EQ(snapshot["preview"], json::object());
}

// The host asks for the snapshot every 2 s: an unchanged one is the same text, not written again.
TEST_F(CommandsTest, AnUnchangedSnapshotIsTheSameTextWithoutWritingItAgain)
{
    const std::string request = json {{"args", nullptr}, {"command", "snapshot"}}.dump();
    data("start");
    const std::string first = dispatcher.call(request.c_str());
    // Read after the first snapshot, so the writing of that one is already counted and the later
    // differences start from here.
    const uint64_t written = dispatcher.snapshotsWritten();
    EXPECT_EQ(dispatcher.call(request.c_str()), first);
    EXPECT_EQ(dispatcher.snapshotsWritten(), written);
    // Reusing the text must not make it stale, so it is also compared with a snapshot taken
    // directly from the controller.
    EXPECT_EQ(json::parse(first)["data"], dispatcher.controller()->snapshot());

    data("screenRetry");
    screenLog.answer(std::nullopt);
    const std::string changed = dispatcher.call(request.c_str());
    EXPECT_NE(changed, first);
    // One change costs exactly one new writing. The dispatcher keeps this count, so it goes on
    // when the controller is replaced below.
    EXPECT_EQ(dispatcher.snapshotsWritten(), written + 1);
    EXPECT_EQ(json::parse(changed)["data"]["screenCapture"], true);

    // A new controller writes its own, even where nothing it reports differs.
    data("start");
    (void)dispatcher.call(request.c_str());
    EXPECT_EQ(dispatcher.snapshotsWritten(), written + 2);
}

TEST_F(CommandsTest, SelfPreviewWithoutItsOwnWindowFailsInsteadOfAnsweringSuccess)
{
    data("start", {{"qaMode", true}});
    // The failure has to reach the host as ok false with a message, which is why send() is used:
    // data() would report the refusal as a test failure.
    const json response = send("qaSelfPreview");
    EXPECT_EQ(response["ok"], false);
    EXPECT_EQ(response["error"], "找不到砚舟自身的运行记录");
}

TEST_F(CommandsTest, EventsLeaveTheQueueOnceAndInOrder)
{
    data("start");
    ASSERT_NE(dispatcher.controller(), nullptr);
    data("screenRetry");
    // The first probe ends with an error text and the second without one, so the queue should hold
    // a refusal followed by a success.
    screenLog.answer("无法读取窗口列表");
    data("screenRetry");
    screenLog.answer(std::nullopt);

    EXPECT_EQ(data("events"), json::array({screenResult(notGrantedMessage), screenResult(grantedMessage)}));
    // Reading the events took them out of the queue, so a second read finds it empty.
    EXPECT_EQ(data("events"), json::array());
    // The later success also clears the error text that the first probe left behind.
    EXPECT_EQ(screen.lastError(), "");
}

// The queue is emptied before the answer is written: a text that cannot be written as it is
// must not take the batch with it.
TEST_F(CommandsTest, EventsWithTextsThatAreNotUtf8AreDeliveredMended)
{
    data("start");
    ASSERT_NE(dispatcher.controller(), nullptr);
    dispatcher.controller()->emitError("before");
    // The invalid byte sits two levels deep, so the mending has to reach nested texts and not just
    // the message at the top.
    dispatcher.controller()->emit({{"kind", "pin"}, {"app", {{"id", "caf\xe9"}, {"name", "x"}, {"path", "/a"}}}});
    dispatcher.controller()->emitError("after");
    const json events = data("events");
    // Stops the test on a wrong count, because the lines below index three events. The valid
    // events on either side show that one bad text does not cost its neighbours.
    ASSERT_EQ(events.size(), 3u) << events.dump();
    EXPECT_EQ(events[0]["message"], "before");
    EXPECT_EQ(events[1]["app"]["id"], "caf\uFFFD");
    EXPECT_EQ(events[2]["message"], "after");
}

TEST_F(CommandsTest, ScreenRetryWhileAProbeRunsAnswersAtOnce)
{
    data("start");
    data("screenRetry");
    data("screenRetry"); // the first probe is still in flight
    // The second retry joins no queue and starts no query of its own: one is still pending, and
    // the asker is told at once that the permission is not in effect.
    ASSERT_EQ(screenLog.pendingQueries.size(), 1u);
    EXPECT_EQ(data("events"), json::array({screenResult(notGrantedMessage)}));

    screenLog.answer(std::nullopt);
    // The first retry still gets its own answer when the probe ends, so two retries give two
    // events from one query.
    EXPECT_EQ(data("events"), json::array({screenResult(grantedMessage)}));
}

// The probe outlives the controller that asked for it. Its answer must not land in the queue of a
// controller started in the meantime, which never asked.
TEST_F(CommandsTest, ALateScreenResultReachesOnlyTheControllerThatAsked)
{
    data("start");
    data("screenRetry");
    data("stop");
    EXPECT_EQ(dispatcher.controller(), nullptr);
    data("start");
    // The probe belongs to the first controller, which was stopped above; the second one is
    // running by now and its queue must stay empty.
    screenLog.answer(std::nullopt);
    EXPECT_EQ(data("events"), json::array());

    // Without any controller the probe still runs, and its answer goes nowhere.
    data("stop");
    data("screenRetry");
    screenLog.answer(std::nullopt);
    EXPECT_EQ(data("events"), json::array());
}

TEST_F(CommandsTest, StartAgainReplacesTheControllerAndDropsItsEvents)
{
    data("start");
    data("screenRetry");
    screenLog.answer(std::nullopt);
    // The result is still unread in the first controller's queue at this point. Starting again
    // discards that queue together with its controller, so the new one begins with no events.
    data("start", {{"qaMode", true}});
    EXPECT_EQ(data("events"), json::array());
}

TEST_F(CommandsTest, AcceptanceModeRefusesDockWritesAndWritesNothing)
{
    data("start", {{"qaMode", true}});
    const json request = {{"autohide", true}, {"autohide-delay", 315360000}};
    // The whole answer is compared, so a refusal carries only an error and ok, with no data
    // member.
    EXPECT_EQ(send("dockWrite", request), (json {{"error", "验收模式禁用 Dock 写入"}, {"ok", false}}));
    // Looked up under HOME, which the test run must point at a folder that does not hold this file
    // beforehand; otherwise the check below fails without any write.
    const std::filesystem::path plist =
        std::filesystem::path(std::getenv("HOME")) / "Library/Preferences/com.apple.dock.plist";
    EXPECT_FALSE(std::filesystem::exists(plist));
}

// The text "true" leaves acceptance mode off. The second start replaces the controller, so the
// mode is decided anew from its own arguments.
TEST_F(CommandsTest, QaModeIsOnlyTakenFromABoolean)
{
    data("start", {{"qaMode", "true"}});
    ASSERT_NE(dispatcher.controller(), nullptr);
    EXPECT_FALSE(dispatcher.controller()->qaMode());
    data("start", {{"qaMode", true}});
    EXPECT_TRUE(dispatcher.controller()->qaMode());
}

TEST_F(CommandsTest, ScreenPermissionRequestsOnlyWhenTheSystemSaysNo)
{
    // The fake system denies the permission until `preflight` is set, so this first call makes a
    // request.
    data("screenPermission");
    EXPECT_EQ(screenLog.requests, 1);
    screenLog.preflight = true;
    data("screenPermission");
    // The count stays at 1, since the system now reports the permission as given.
    EXPECT_EQ(screenLog.requests, 1);
    // The settings page opens on both calls, whether or not a request was made, hence two copies
    // of the same link.
    EXPECT_EQ(
        screenLog.openedLinks,
        (std::vector<std::string>(2, "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture")));
}

// A scheduler that never runs anything: the controller's timers stay quiet.
class IdleScheduler final : public Scheduler {
public:
    // The callback is dropped, but a job is still returned instead of null, so the controller can
    // hold one as usual.
    std::unique_ptr<ScheduledJob> repeating(double, std::function<void()>) override
    {
        return std::make_unique<ScheduledJob>();
    }
    std::unique_ptr<ScheduledJob> after(double, std::function<void()>) override
    {
        return std::make_unique<ScheduledJob>();
    }
};

// With a controller running, the answer is its tray's, which is kept fresh on the worker; the
// system is not read again on the caller's thread.
TEST(PermissionCommand, AnswersFromTheRunningControllersTray)
{
    testing::FakeScreenCaptureLog log;
    ScreenCaptureAccess screen {std::make_unique<testing::FakeScreenCaptureSystem>(log)};
    bool trusted = true;
    // The function supplies the platform for the controller that "start" creates. It captures
    // `trusted` by reference, so that variable is declared before the dispatcher and outlives it.
    Dispatcher dispatcher {screen, [&] {
                               ControllerPlatform platform;
                               platform.scheduler = std::make_unique<IdleScheduler>();
                               platform.trusted = [&] { return trusted; };
                               return platform;
                           }};
    ASSERT_EQ(json::parse(dispatcher.call(R"({"command":"start","args":null})"))["ok"], true);
    // The second round flips the source after the controller has started, so an answer fixed at
    // start would fail here.
    for (bool answer : {true, false}) {
        trusted = answer;
        const json response = json::parse(dispatcher.call(R"({"command":"permission","args":{"prompt":true}})"));
        EXPECT_EQ(response["data"], (json {{"trusted", answer}})) << response.dump();
    }
}

} // namespace
} // namespace tabulo
