// The worker runs work off the main thread and its completions back on it, in order.
#include "native/platform/worker.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace tabulo {
namespace {

TEST(Worker, RunsWorkOffTheMainThreadAndCompletionsOnItInOrder)
{
    auto worker = makeThreadWorker("tabulo-test");
    QThread* mainThread = QThread::currentThread();
    std::vector<int> order;
    std::atomic<bool> workOffMain{true};
    for (int i = 0; i < 5; ++i) {
        worker->submit([&, i]() -> Worker::Completion {
            if (QThread::currentThread() == mainThread)
                workOffMain = false;
            return [&, i] {
                EXPECT_EQ(QThread::currentThread(), mainThread);
                order.push_back(i);
            };
        });
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return order.size() == 5; }, 5000));
    EXPECT_TRUE(workOffMain);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(Worker, DroppedWorkerRunsNoLateCompletionAndSurvivesAThrowingJob)
{
    bool ran = false;
    {
        auto worker = makeThreadWorker("tabulo-test");
        worker->submit([]() -> Worker::Completion { throw 1; });
        std::atomic<bool> finished{false};
        worker->submit([&]() -> Worker::Completion {
            finished = true;
            return [&] { ran = true; };
        });
        while (!finished)
            QThread::msleep(1);
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}

} // namespace
} // namespace tabulo
