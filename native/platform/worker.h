// The library's one background thread for slow work (scans, process waits, window captures).
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace tabulo {

// Work runs off the main thread in submission order; the completion it returns runs later on the
// main thread. Work that throws has `failed` run there instead, with the error's text, so that
// whatever waits for the result (an in-flight flag) is released and tries again. Both must check,
// through a weak handle or an epoch, that what they update still exists and still wants the
// result. Work must not touch UI objects or controller state.
class Worker {
public:
    using Completion = std::function<void()>;
    using Work = std::function<Completion()>;
    using Failure = std::function<void(const std::string& error)>;

    struct Job {
        Work work;
        Failure failed;
        // Does the work here; what the main thread runs next: the completion, or `failed` with
        // the error's text when the work threw.
        Completion run();
    };

    virtual ~Worker() = default;
    virtual void submit(Work work, Failure failed) = 0;
};

// A thread named `name` (at most 15 bytes show in ps). Its destructor lets running work finish,
// drops queued work and never runs completions that arrive after it.
std::unique_ptr<Worker> makeThreadWorker(const std::string& name);

} // namespace tabulo
