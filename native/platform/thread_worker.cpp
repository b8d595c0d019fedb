// Worker on one std::thread; completions reach the main thread as queued Qt calls.
#include "base/i18n.h"
#include "native/platform/worker.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace tabulo {
namespace {

class ThreadWorker final : public Worker {
public:
    explicit ThreadWorker(const std::string& name)
        : thread_([this] { run(); })
    {
        pthread_setname_np(thread_.native_handle(), name.substr(0, 15).c_str());
    }

    ~ThreadWorker() override
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            queue_.clear();
        }
        wake_.notify_one();
        thread_.join();
        *alive_ = false;
    }

    void submit(Work work, Failure failed) override
    {
        {
            std::lock_guard lock(mutex_);
            if (stopping_)
                return;
            queue_.push_back({std::move(work), std::move(failed)});
        }
        wake_.notify_one();
    }

private:
    void run()
    {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
                if (stopping_)
                    return;
                job = std::move(queue_.front());
                queue_.pop_front();
            }
            Completion done = job.run();
            if (!done)
                continue;
            QCoreApplication* app = QCoreApplication::instance();
            if (!app)
                continue;
            // `alive_` is only read on the main thread, after the destructor (also main) may have run.
            QMetaObject::invokeMethod(
                app,
                [alive = alive_, done = std::move(done)] {
                    if (*alive)
                        done();
                },
                Qt::QueuedConnection);
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> queue_;
    bool stopping_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::thread thread_;
};

std::string currentExceptionText()
{
    try {
        throw;
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return base::translated(QT_TRANSLATE_NOOP("Tolvane", "后台任务异常结束"));
    }
}

} // namespace

Worker::Completion Worker::Job::run()
{
    try {
        return work();
    } catch (...) {
        // A throwing job must not take the thread (and the process) down with it, nor leave its
        // feature waiting for a result that never comes.
        if (!failed)
            return {};
        return [failed = std::move(failed), text = currentExceptionText()] { failed(text); };
    }
}

std::unique_ptr<Worker> makeThreadWorker(const std::string& name) { return std::make_unique<ThreadWorker>(name); }

} // namespace tabulo
