// A tray and a worker for the menu-bar entry scan, both moved along by the test.
#pragma once

#include <deque>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

#include "native/platform/tray_items.h"
#include "native/platform/worker.h"

namespace tabulo::testing {

// A shown, pressable icon of `pid` at x,y (from the top left, y down) of size w×h.
inline TrayItem trayIcon(int32_t pid, double x, double y, double w = 20, double h = 20)
{
    TrayItem item;
    item.processIdentifier = pid;
    item.x = x;
    item.y = y;
    item.width = w;
    item.height = h;
    item.pressable = true;
    return item;
}

class FakeTray final : public TrayItems {
public:
    // Per process; a process not listed has no icons. `silent` processes' reads fail.
    std::map<int32_t, std::vector<TrayItem>> icons;
    std::set<int32_t> silent;
    bool trayRuns = true;
    // Reads throw this many times first, as a broken reply decoder would.
    int throws = 0;
    std::vector<int32_t> asked;
    std::vector<double> timeouts;

    bool readable() override { return trayRuns; }
    std::optional<std::vector<TrayItem>> items(int32_t pid, double timeout) override
    {
        asked.push_back(pid);
        timeouts.push_back(timeout);
        if (throws > 0) {
            --throws;
            throw std::runtime_error("tray reply could not be decoded");
        }
        if (!trayRuns || silent.count(pid))
            return std::nullopt;
        auto it = icons.find(pid);
        return it == icons.end() ? std::vector<TrayItem> {} : it->second;
    }
};

// Jobs run when the test says; their completions too, as the main loop would run them later.
class ManualWorker final : public Worker {
public:
    void submit(Work work, Failure failed) override { queue.push_back({std::move(work), std::move(failed)}); }
    size_t pending() const { return queue.size(); }
    // The next job's work, done now; its completion is handed back to run when the test likes.
    Completion work()
    {
        Job next = std::move(queue.front());
        queue.pop_front();
        return next.run();
    }
    void runAll()
    {
        while (!queue.empty())
            if (Completion done = work())
                done();
    }

    std::deque<Job> queue;
};

} // namespace tabulo::testing
