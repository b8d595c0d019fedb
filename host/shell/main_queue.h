// Run-on-main-and-wait: work handed from background tasks to the main thread's event loop.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <QObject>

namespace host {

class MainQueue : public QObject {
    Q_OBJECT
public:
    // Must be created on the main thread; that thread runs the work.
    MainQueue();
    ~MainQueue() override;

    // Direct on the main thread; otherwise queued to the loop and waited for. Returns false
    // without running `work` once the queue is closed, also for work still waiting then.
    bool runAndWait(const std::function<void()>& work);
    // Stops accepting work and releases every waiting caller; idempotent.
    void close();
    bool accepting() const;

private:
    struct Job;
    void drain();

    std::thread::id mainThread_;
    mutable std::mutex mutex_;
    std::deque<std::shared_ptr<Job>> pending_;
    bool open_ = true;
};

} // namespace host
