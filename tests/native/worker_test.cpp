// The worker runs work off the main thread and its completions back on it, in order.
#include "native/platform/worker.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

namespace tabulo {
namespace {

// Submits jobs to a thread worker and checks what comes back to the test's own thread. A job runs
// on the worker's thread and returns a completion, which is run on the main thread once qWaitFor
// or processEvents turns the event loop there. A job that throws gives no completion; its error
// text goes to the second argument of submit instead.
TEST(Worker, RunsWorkOffTheMainThreadAndCompletionsOnItInOrder)
{
    auto worker = makeThreadWorker("tabulo-test");
    QThread* mainThread = QThread::currentThread();
    std::vector<int> order;
    // Atomic because the jobs write it from the worker's thread; `order` needs no such care, being
    // touched only on the main thread.
    std::atomic<bool> workOffMain {true};
    for (int i = 0; i < 5; ++i) {
        worker->submit(
            [&, i]() -> Worker::Completion {
                if (QThread::currentThread() == mainThread)
                    workOffMain = false;
                return [&, i] {
                    EXPECT_EQ(QThread::currentThread(), mainThread);
                    order.push_back(i);
                };
            },
            nullptr);
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return order.size() == 5; }, 5000));
    EXPECT_TRUE(workOffMain);
    EXPECT_EQ(order, (std::vector<int> {0, 1, 2, 3, 4}));
}

TEST(Worker, DroppedWorkerRunsNoLateCompletionAndSurvivesAThrowingJob)
{
    bool ran = false;
    {
        auto worker = makeThreadWorker("tabulo-test");
        worker->submit([]() -> Worker::Completion { throw 1; }, [&](const std::string&) { ran = true; });
        std::atomic<bool> finished {false};
        worker->submit(
            [&]() -> Worker::Completion {
                finished = true;
                return [&] { ran = true; };
            },
            nullptr);
        // Sleeping without turning the event loop keeps the completion from running before the
        // worker is destroyed at the end of this block.
        while (!finished)
            QThread::msleep(1);
    }
    // Gives a completion still queued its chance to run, so that `ran` would show it.
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}

TEST(Worker, AThrowingJobHandsItsErrorToTheMainThreadAndTheQueueGoesOn)
{
    auto worker = makeThreadWorker("tabulo-test");
    QThread* mainThread = QThread::currentThread();
    std::vector<std::string> errors;
    bool inFlight = true;
    worker->submit([]() -> Worker::Completion { throw std::runtime_error("scan blew up"); },
                   [&](const std::string& error) {
                       EXPECT_EQ(QThread::currentThread(), mainThread);
                       errors.push_back(error);
                       inFlight = false;
                   });
    // An int carries no what() text, so the handler receives the fixed message expected below.
    worker->submit([]() -> Worker::Completion { throw 7; }, [&](const std::string& error) { errors.push_back(error); });
    bool later = false;
    worker->submit([&]() -> Worker::Completion { return [&] { later = true; }; }, nullptr);
    // Results arrive in the order of submission, so the last completion implies both errors were
    // delivered.
    EXPECT_TRUE(QTest::qWaitFor([&] { return later; }, 5000));
    EXPECT_FALSE(inFlight);
    EXPECT_EQ(errors, (std::vector<std::string> {"scan blew up", "后台任务异常结束"}));
}

} // namespace
} // namespace tabulo
