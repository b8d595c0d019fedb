// Keeping the Dock hidden: the write and restart run on the worker and report back once.
#include <stdexcept>

#include <gtest/gtest.h>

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
};

class StoreDomain final : public dock::PreferenceDomain {
public:
    explicit StoreDomain(std::shared_ptr<DockStore> store) : store_(std::move(store)) {}
    std::optional<json> copyValue(const std::string& key) override
    {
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
    explicit StoreRestarter(std::shared_ptr<DockStore> store) : store_(std::move(store)) {}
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

class DockKeeperTest : public ::testing::Test {
protected:
    DockKeeperTest() : controller(platform()) { controller.start(); }
    ControllerPlatform platform()
    {
        ControllerPlatform p = fakePlatform(fake);
        // The real keeper pass, not the fakes' recorder.
        p.keepDock = nullptr;
        auto held = std::make_unique<HeldWorker>();
        worker = held.get();
        p.worker = std::move(held);
        p.openDock = [store = store] {
            return dock::DockServices {std::make_unique<StoreDomain>(store), std::make_unique<StoreRestarter>(store)};
        };
        return p;
    }
    json snapshot() const { return controller.snapshot(); }
    json errors()
    {
        json out = json::array();
        for (const auto& e : controller.takeEvents())
            if (e.value("kind", "") == "error")
                out.push_back(e.at("message"));
        return out;
    }

    std::shared_ptr<DockStore> store = std::make_shared<DockStore>();
    HeldWorker* worker = nullptr;
    FakePlatform fake {};
    NativeController controller;
};

TEST_F(DockKeeperTest, HidesTheDockOnTheWorkerOnce)
{
    controller.configure({{"dockPersistent", true}});
    // Nothing is written or restarted on the main thread; a second tick adds no second write.
    EXPECT_EQ(store->restarts, 0);
    EXPECT_EQ(snapshot()["dockStatus"], "正在校准");
    fake.scheduler->advance(5);
    EXPECT_EQ(worker->queue.size(), 1u);

    worker->runAll();
    EXPECT_EQ(store->restarts, 1);
    EXPECT_TRUE(dockIsHidden(json {{"autohide", store->saved["autohide"]}, {"autohide-delay", store->saved["autohide-delay"]}}));
    EXPECT_EQ(snapshot()["dockStatus"], "已隐藏 · 自动保持");
    EXPECT_EQ(errors(), json::array());

    // Hidden already: the next tick leaves the Dock alone.
    fake.scheduler->advance(5);
    EXPECT_TRUE(worker->queue.empty());
    EXPECT_EQ(store->restarts, 1);
}

TEST_F(DockKeeperTest, AFailingRestartIsReportedOnceAndALateAnswerAfterStopIsDropped)
{
    store->exitStatus = 1;
    controller.configure({{"dockPersistent", true}});
    worker->runAll();
    const json once = {"Dock 隐藏校准失败：设置已保存，但 Dock 未能刷新。请注销后重新登录。"};
    EXPECT_EQ(errors(), once);
    EXPECT_EQ(snapshot()["dockError"], once[0]);

    // The settings were saved, so the Dock reads as hidden and the keeper rests.
    fake.scheduler->advance(5);
    EXPECT_TRUE(worker->queue.empty());

    store->saved.clear();
    fake.scheduler->advance(5);
    ASSERT_EQ(worker->queue.size(), 1u);
    controller.stop();
    worker->runAll();
    EXPECT_EQ(errors(), json::array());
}

TEST_F(DockKeeperTest, AWriteThatThrowsIsReportedAndTheNextTickWritesAgain)
{
    store->throws = 1;
    controller.configure({{"dockPersistent", true}});
    worker->runAll();
    EXPECT_EQ(errors(), json::array({"Dock 隐藏校准失败：restart blew up"}));
    // The settings were saved before the restart threw; they read as hidden now.
    store->saved.clear();
    fake.scheduler->advance(5);
    ASSERT_EQ(worker->queue.size(), 1u) << "the keeper stayed marked as calibrating";
    worker->runAll();
    EXPECT_EQ(snapshot()["dockStatus"], "已隐藏 · 自动保持");
    EXPECT_EQ(snapshot()["dockError"], "");
}

} // namespace
} // namespace tabulo::testing
