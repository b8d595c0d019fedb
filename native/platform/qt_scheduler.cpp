// Scheduler on Qt timers of the main thread.
#include "native/platform/scheduler.h"

#include <QTimer>

namespace tabulo {
namespace {

class TimerJob final : public ScheduledJob {
public:
    TimerJob(double seconds, bool repeat, std::function<void()> work)
        : work_(std::move(work))
    {
        timer_.setSingleShot(!repeat);
        // Hover and capture waits are felt to the tenth of a second; a timer of a second or more
        // may instead fire with the loop's other wake-ups (the host's poll) and wake it less.
        timer_.setTimerType(seconds >= 1 ? Qt::CoarseTimer : Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            // Copied first: the work may drop this job.
            auto job = work_;
            job();
        });
        timer_.start(static_cast<int>(seconds * 1000));
    }

private:
    QTimer timer_;
    std::function<void()> work_;
};

class QtScheduler final : public Scheduler {
public:
    std::unique_ptr<ScheduledJob> repeating(double seconds, std::function<void()> work) override
    {
        return std::make_unique<TimerJob>(seconds, true, std::move(work));
    }
    std::unique_ptr<ScheduledJob> after(double seconds, std::function<void()> work) override
    {
        return std::make_unique<TimerJob>(seconds, false, std::move(work));
    }
};

} // namespace

std::unique_ptr<Scheduler> makeQtScheduler() { return std::make_unique<QtScheduler>(); }

} // namespace tabulo
