// Run-on-main-and-wait over the Qt event loop.
#include "host/shell/main_queue.h"
#include "base/i18n.h"

#include <QMetaObject>

#include "host/log.h"

namespace host {

// Carries one call from a waiting thread to the main thread and back. `runAndWait` queues a job
// and posts `drain` to the event loop, then sleeps on the job's condition variable until `drain`
// has run the work or `close` has dropped it. `mutex_` guards the queue, the open flag and both
// job flags; the work itself runs unlocked.
struct MainQueue::Job {
    const std::function<void()>* work = nullptr;
    bool finished = false;
    bool ran = false;
    std::condition_variable cv;
};

MainQueue::MainQueue()
    : mainThread_(std::this_thread::get_id())
{
}

MainQueue::~MainQueue() { close(); }

bool MainQueue::accepting() const
{
    std::lock_guard lock(mutex_);
    return open_;
}

bool MainQueue::runAndWait(const std::function<void()>& work)
{
    if (std::this_thread::get_id() == mainThread_) {
        // Queueing here would block the very thread whose loop has to run the job.
        work();
        return true;
    }
    auto job = std::make_shared<Job>();
    job->work = &work;
    {
        std::lock_guard lock(mutex_);
        if (!open_)
            return false;
        pending_.push_back(job);
    }
    // One `drain` empties the whole queue, so a later posted one may find nothing and return.
    QMetaObject::invokeMethod(this, &MainQueue::drain, Qt::QueuedConnection);
    std::unique_lock lock(mutex_);
    // The predicate covers a job that finished before this wait began.
    job->cv.wait(lock, [&] { return job->finished; });
    return job->ran;
}

void MainQueue::drain()
{
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::lock_guard lock(mutex_);
            if (pending_.empty())
                return;
            job = pending_.front();
            pending_.pop_front();
        }
        // The caller blocks until `finished`, so the work it references stays alive.
        try {
            (*job->work)();
        } catch (const std::exception& e) {
            logError(std::string(base::translated(QT_TRANSLATE_NOOP("Tolvane", "主线程任务失败："))) + e.what());
        }
        std::lock_guard lock(mutex_);
        // Also set after a caught exception: it says the work was started, not that it succeeded.
        job->ran = true;
        job->finished = true;
        job->cv.notify_all();
    }
}

void MainQueue::close()
{
    std::lock_guard lock(mutex_);
    open_ = false;
    // `ran` stays false for these, which is how their callers learn that the work was dropped.
    for (auto& job : pending_) {
        job->finished = true;
        job->cv.notify_all();
    }
    pending_.clear();
}

} // namespace host
