// A window server and a worker that the test drives by hand.
#pragma once

#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <QColor>

#include "native/platform/window_server.h"
#include "native/platform/worker.h"

namespace tabulo::testing {

// Work waits until the test runs it; completions then run right after their work.
class ManualWorker final : public Worker {
public:
    void submit(Work work, Failure failed) override { queue.push_back({std::move(work), std::move(failed)}); }
    // Runs everything queued, including work queued by the completions.
    void drain()
    {
        while (!queue.empty()) {
            Job job = std::move(queue.front());
            queue.pop_front();
            if (Completion done = job.run())
                done();
        }
    }
    std::deque<Job> queue;
};

class FakeWindowServer final : public WindowServer {
public:
    // A window of process `pid` with the given size; `list.frontToBack` orders the on-screen ones, front-most first.
    void add(uint32_t id, int32_t pid, double width, double height, const std::string& title, bool onScreen = true,
             int32_t layer = 0)
    {
        ServerWindow w;
        w.id = id;
        w.process = pid;
        w.frame = {0, 0, width, height};
        w.title = title;
        w.onScreen = onScreen;
        w.layer = layer;
        list.windows.push_back(w);
    }
    void remove(uint32_t id)
    {
        std::erase_if(list.windows, [id](const ServerWindow& w) { return w.id == id; });
        std::erase(list.frontToBack, id);
    }

    WindowList windows() override
    {
        ++listings;
        if (listingThrows > 0) {
            --listingThrows;
            throw std::runtime_error("window list could not be read");
        }
        return list;
    }
    // Like the X server: an off-screen window gives no image, a window only just redirected gives
    // `notReady` as often as `notReady` says, and a `still` window drawn once is `unchanged`.
    WindowCapture capture(uint32_t window, int width, int height, bool onlyIfChanged) override
    {
        ++looks;
        for (const ServerWindow& w : list.windows)
            if (w.id == window && !w.onScreen)
                return {QImage(), std::nullopt, NoImage::hidden};
        if (noImages)
            return {QImage(), std::nullopt, NoImage::notOffered};
        if (int& pending = notReady[window]; pending > 0) {
            --pending;
            return {QImage(), std::nullopt, NoImage::notReady};
        }
        if (onlyIfChanged && still.count(window) && std::count(captures.begin(), captures.end(), window))
            return {QImage(), std::nullopt, NoImage::unchanged};
        captures.push_back(window);
        if (failure)
            return {QImage(), *failure};
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(QColor::fromRgb(window * 40 % 256, 80, 120));
        return {image, std::nullopt};
    }
    void release() override { ++releases; }
    QImage icon(uint32_t window, int size) override
    {
        iconRequests.push_back(window);
        QImage image(size, size, QImage::Format_ARGB32);
        image.fill(Qt::red);
        return image;
    }

    void setOnScreen(uint32_t id, bool onScreen, bool minimised = true)
    {
        for (ServerWindow& w : list.windows)
            if (w.id == id) {
                w.onScreen = onScreen;
                w.minimised = !onScreen && minimised;
            }
        std::erase(list.frontToBack, id);
        if (onScreen)
            list.frontToBack.insert(list.frontToBack.begin(), id);
    }

    WindowList list;
    std::map<uint32_t, int> notReady;
    std::set<uint32_t> still;
    bool noImages = false; // a compositor that gives no window images
    std::vector<uint32_t> iconRequests;
    int looks = 0;
    std::optional<CaptureError> failure;
    std::vector<uint32_t> captures;
    int listings = 0;
    int releases = 0;
    int listingThrows = 0;
};

} // namespace tabulo::testing
