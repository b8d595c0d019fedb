// Delayed and repeating work on the main queue; cancelled when the returned job is dropped.
#pragma once

#include <functional>
#include <memory>

namespace tabulo {

class ScheduledJob {
public:
    virtual ~ScheduledJob() = default;
};

class Scheduler {
public:
    virtual ~Scheduler() = default;
    virtual std::unique_ptr<ScheduledJob> repeating(double seconds, std::function<void()> work) = 0;
    virtual std::unique_ptr<ScheduledJob> after(double seconds, std::function<void()> work) = 0;
};

std::unique_ptr<Scheduler> makeQtScheduler();

} // namespace tabulo
