// Screen-recording permission: the system's answer combined with what this process has seen.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "native/preview/screen_capture_access.h"
#include "support/fake_screen_capture.h"

namespace tabulo {
namespace {

// Drives a ScreenCaptureAccess through a fake system whose answers the test supplies. The system's
// own verdict is read from `log.preflight`, while a probe parks its query in `log.pendingQueries`
// until `log.answer` completes it, with nullopt for success or a text for failure. Since no query
// finishes by itself, a test can look at the state between the start of a probe and its answer.
class ScreenCaptureAccessTest : public ::testing::Test {
protected:
    // Must stay declared before `access`: the fake inside `access` keeps a reference to this log,
    // and members are destroyed in reverse order, so the log outlives it.
    testing::FakeScreenCaptureLog log;
    ScreenCaptureAccess access {std::make_unique<testing::FakeScreenCaptureSystem>(log)};
};

TEST_F(ScreenCaptureAccessTest, AFreshProcessTheSystemRefusesIsNotGranted)
{
    EXPECT_FALSE(access.granted());
    EXPECT_EQ(access.status(), "当前进程未生效");
    EXPECT_EQ(access.lastError(), "");
    // No probe runs here, so granted() has to pick up the changed preflight answer by itself.
    log.preflight = true;
    EXPECT_TRUE(access.granted());
    EXPECT_EQ(access.status(), "已生效");
}

TEST_F(ScreenCaptureAccessTest, ASuccessfulProbeGrantsAlthoughTheSystemStillSaysNo)
{
    std::vector<bool> answers;
    access.probe([&](bool granted) {
        answers.push_back(granted);
        EXPECT_TRUE(access.checking()); // cleared only after the completion
    });
    EXPECT_TRUE(access.checking());
    EXPECT_TRUE(answers.empty());
    log.answer(std::nullopt);
    EXPECT_EQ(answers, std::vector<bool> {true});
    EXPECT_FALSE(access.checking());
    EXPECT_TRUE(access.granted());
    EXPECT_EQ(access.status(), "已生效");
}

TEST_F(ScreenCaptureAccessTest, OverlappingProbesRunOneQuery)
{
    std::vector<int> order;
    access.probe([&](bool granted) { order.push_back(granted ? 11 : 10); });
    access.probe([&](bool granted) { order.push_back(granted ? 21 : 20); });
    // The tens digit names the probe and the units digit its answer: 20 is the second probe
    // refused, 11 the first one granted later.
    EXPECT_EQ(order, std::vector<int> {20}); // at once, with the current answer
    ASSERT_EQ(log.pendingQueries.size(), 1u);
    log.answer(std::nullopt);
    EXPECT_EQ(order, (std::vector<int> {20, 11}));
}

TEST_F(ScreenCaptureAccessTest, AProbeStartedFromACompletionAnswersAtOnce)
{
    std::vector<bool> inner;
    // The inner probe starts while the outer one still counts as checking, so it gets the new
    // answer without queuing another query.
    access.probe([&](bool) { access.probe([&](bool granted) { inner.push_back(granted); }); });
    log.answer(std::nullopt);
    EXPECT_EQ(inner, std::vector<bool> {true});
    EXPECT_TRUE(log.pendingQueries.empty());
}

TEST_F(ScreenCaptureAccessTest, AFailedProbeKeepsItsReasonUntilOneSucceeds)
{
    access.setConfirmedByCapture(true);
    bool answer = true;
    access.probe([&](bool granted) { answer = granted; });
    log.answer("没有可共享的内容");
    EXPECT_FALSE(answer);
    EXPECT_EQ(access.lastError(), "没有可共享的内容");
    EXPECT_TRUE(access.confirmedByCapture()); // a failed probe leaves what captures confirmed

    access.probe([&](bool granted) { answer = granted; });
    log.answer(std::nullopt);
    EXPECT_TRUE(answer);
    EXPECT_EQ(access.lastError(), "");
}

TEST_F(ScreenCaptureAccessTest, AQueryAnsweredAfterTheHolderIsGoneIsHarmless)
{
    std::vector<ScreenCaptureSystem::QueryDone> pending;
    {
        ScreenCaptureAccess shortLived {std::make_unique<testing::FakeScreenCaptureSystem>(log)};
        shortLived.probe([](bool) {});
        pending = std::move(log.pendingQueries);
    }
    // The callback has outlived its ScreenCaptureAccess, so it must not touch that object when
    // run.
    pending.front()(base::Result<>());
}

} // namespace
} // namespace tabulo
