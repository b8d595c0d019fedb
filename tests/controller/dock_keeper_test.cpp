// Keeping the Dock hidden: the read, write and restart run on the worker and report back once.
#include <stdexcept>

#include <gtest/gtest.h>

#include "native/controller/dock_keeper.h"
#include "native/controller/native_controller.h"
#include "native/dock/dock.h"
#include "support/fakes.h"

using nlohmann::json;

namespace tabulo::testing {
namespace {

// Holds submitted work until the test runs it, so the test sees what happens in between.
class HeldWorker final : public Worker {
public:
    void submit(Work work, Failure failed) override { queue.push_back({std::move(work), std::move(failed)}); }
    void runAll()
    {
        auto jobs = std::move(queue);
        queue.clear();
        std::vector<Completion> completions;
        for (auto& job : jobs)
            completions.push_back(job.run());
        for (auto& c : completions)
            if (c)
                c();
    }
    std::vector<Job> queue;
};

struct DockStore {
    std::map<std::string, json> saved;
    int restarts = 0;
    int exitStatus = 0;
    int throws = 0; // restarts that throw first
    int reads = 0; // values read from the store
};

class StoreDomain final : public dock::PreferenceDomain {
public:
    explicit StoreDomain(std::shared_ptr<DockStore> store)
        : store_(std::move(store))
    {
    }
    std::optional<json> copyValue(const std::string& key) override
    {
        ++store_->reads;
        auto it = store_->saved.find(key);
        return it == store_->saved.end() ? std::nullopt : std::optional(it->second);
    }
    void setValue(const std::string& key, const json& value) override { pending_[key] = value; }
    bool synchronize() override
    {
        for (auto& [key, value] : pending_)
            store_->saved[key] = value;
        pending_.clear();
        return true;
    }

private:
    std::shared_ptr<DockStore> store_;
    std::map<std::string, json> pending_;
};

class StoreRestarter final : public dock::DockRestarter {
public:
    explicit StoreRestarter(std::shared_ptr<DockStore> store)
        : store_(std::move(store))
    {
    }
    Result<int> restart() override
    {
        ++store_->restarts;
        if (store_->throws > 0) {
            --store_->throws;
            throw std::runtime_error("restart blew up");
        }
        return store_->exitStatus;
    }

private:
    std::shared_ptr<DockStore> store_;
};

// The keeper alone, on a platform of a held worker and a Dock kept in memory.
class DockKeeperTest : public ::testing::Test {
protected:
    DockKeeperTest()
        : keeper(platform, [this](const json& e) { events.push_back(e); })
    {
        auto held = std::make_shared<HeldWorker>();
        worker = held.get();
        platform.worker = std::move(held);
        platform.openDock = [this] {
            ++opened;
            return dock::DockServices {std::make_unique<StoreDomain>(store), std::make_unique<StoreRestarter>(store)};
        };
    }
    json errors()
    {
        json out = json::array();
        for (const auto& e : events)
            if (e.value("kind", "") == "error")
                out.push_back(e.at("message"));
        events.clear();
        return out;
    }
    void tick() { keeper.maintain(); }

    std::shared_ptr<DockStore> store = std::make_shared<DockStore>();
    HeldWorker* worker = nullptr;
    int opened = 0;
    std::vector<json> events;
    ControllerPlatform platform;
    DockKeeper keeper;
};

TEST_F(DockKeeperTest, HidesTheDockOnTheWorkerOnce)
{
    keeper.setPersistent(true);
    tick();
    // Nothing is read, written or restarted on the main thread; a second pass waits for the first.
    EXPECT_EQ(store->reads, 0);
    EXPECT_EQ(store->restarts, 0);
    EXPECT_EQ(keeper.status(), "正在校准");
    tick();
    EXPECT_EQ(worker->queue.size(), 1u);

    worker->runAll();
    EXPECT_EQ(store->restarts, 1);
    EXPECT_TRUE(dockIsHidden(
        json {{"autohide", store->saved["autohide"]}, {"autohide-delay", store->saved["autohide-delay"]}}));
    EXPECT_EQ(keeper.status(), "已隐藏 · 自动保持");
    EXPECT_EQ(errors(), json::array());

    // Hidden already: the next pass only reads, on the worker, and leaves the Dock alone.
    const int reads = store->reads;
    tick();
    EXPECT_EQ(store->reads, reads);
    worker->runAll();
    EXPECT_GT(store->reads, reads);
    EXPECT_EQ(store->restarts, 1);
    EXPECT_EQ(opened, 1) << "the Dock's source is opened once";
}

TEST_F(DockKeeperTest, AFailingRestartIsReportedOnceAndALateAnswerAfterStopIsDropped)
{
    store->exitStatus = 1;
    keeper.setPersistent(true);
    tick();
    worker->runAll();
    const json once = {"Dock 隐藏校准失败：设置已保存，但 Dock 未能刷新。请注销后重新登录。"};
    EXPECT_EQ(errors(), once);
    EXPECT_EQ(keeper.error(), once[0]);

    // The settings were saved, so the Dock reads as hidden and the keeper rests.
    tick();
    worker->runAll();
    EXPECT_EQ(store->restarts, 1);
    EXPECT_EQ(keeper.status(), "已隐藏 · 自动保持");

    store->saved.clear();
    tick();
    ASSERT_EQ(worker->queue.size(), 1u);
    keeper.stop();
    worker->runAll();
    EXPECT_EQ(errors(), json::array());
}

TEST_F(DockKeeperTest, AWriteThatThrowsIsReportedAndTheNextPassWritesAgain)
{
    store->throws = 1;
    keeper.setPersistent(true);
    tick();
    worker->runAll();
    EXPECT_EQ(errors(), json::array({"Dock 隐藏校准失败：restart blew up"}));
    // The settings were saved before the restart threw; they read as hidden now.
    store->saved.clear();
    tick();
    ASSERT_EQ(worker->queue.size(), 1u) << "the keeper stayed marked as calibrating";
    worker->runAll();
    EXPECT_EQ(keeper.status(), "已隐藏 · 自动保持");
    EXPECT_EQ(keeper.error(), "");
}

TEST_F(DockKeeperTest, TurnedOffItDropsItsFailureAndTheAnswerOfAPassStillOnTheWorker)
{
    store->exitStatus = 1;
    keeper.setPersistent(true);
    tick();
    worker->runAll();
    ASSERT_EQ(errors().size(), 1u);
    store->saved.clear();
    tick();
    ASSERT_EQ(worker->queue.size(), 1u);
    keeper.setPersistent(false);
    EXPECT_EQ(keeper.error(), "") << "the restore's notice is not hidden behind an old calibration failure";
    worker->runAll();
    EXPECT_EQ(keeper.error(), "");
    EXPECT_EQ(errors(), json::array());
    EXPECT_EQ(keeper.status(), "未开启");
}

TEST_F(DockKeeperTest, OffOrInTheAcceptanceRunTheDockIsNeverOpened)
{
    tick();
    EXPECT_EQ(keeper.status(), "未开启");
    keeper.setQaMode(true);
    keeper.setPersistent(true);
    tick();
    EXPECT_EQ(keeper.status(), "验收模式 · 禁用系统写入");
    EXPECT_TRUE(worker->queue.empty());
    EXPECT_EQ(opened, 0);
}

// Through the controller: configuring starts a pass, the snapshot reports what the keeper last found.
TEST(DockKeeperInController, TheSnapshotReportsTheKeepersLastAnswer)
{
    FakePlatform fake {};
    ControllerPlatform p = fakePlatform(fake);
    p.keepDock = nullptr;
    auto held = std::make_shared<HeldWorker>();
    HeldWorker* worker = held.get();
    p.worker = held;
    auto store = std::make_shared<DockStore>();
    p.openDock = [store] {
        return dock::DockServices {std::make_unique<StoreDomain>(store), std::make_unique<StoreRestarter>(store)};
    };
    NativeController controller(std::move(p));
    controller.start();
    controller.configure({{"dockPersistent", true}});
    EXPECT_EQ(controller.snapshot()["dockStatus"], "正在校准");
    ASSERT_EQ(worker->queue.size(), 1u);
    worker->runAll();
    EXPECT_EQ(controller.snapshot()["dockStatus"], "已隐藏 · 自动保持");
    EXPECT_EQ(store->restarts, 1);
}

} // namespace
} // namespace tabulo::testing
