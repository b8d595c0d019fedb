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

#include "native/model/desktop_state.h"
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

// Windows as a test describes them: the desktop value the preview reads is made from them, and
// captures are taken of them.
class FakeWindowServer final : public WindowServer {
public:
    struct Window {
        uint32_t id = 0;
        std::optional<int32_t> process;
        Rect frame;
        std::string title;
        bool onScreen = true;
        bool minimised = false;
        int32_t layer = 0;
    };
    struct WindowList {
        std::vector<Window> windows;
        std::vector<uint32_t> frontToBack;
    };

    // A window of process `pid` with the given size; `list.frontToBack` orders the on-screen ones, front-most first.
    void add(uint32_t id, int32_t pid, double width, double height, const std::string& title, bool onScreen = true,
             int32_t layer = 0)
    {
        Window w;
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
        std::erase_if(list.windows, [id](const Window& w) { return w.id == id; });
        std::erase(list.frontToBack, id);
    }

    // The desktop with one application `app`: the windows of that process, or those `owned`
    // names; front-most first as `list.frontToBack` orders the on-screen ones.
    DesktopValue desktop(int32_t app, const std::vector<uint32_t>& owned = {}) const
    {
        auto state = std::make_shared<DesktopState>();
        DesktopApp a;
        a.app.processIdentifier = app;
        std::vector<const Window*> ordered;
        for (uint32_t id : list.frontToBack)
            for (const Window& w : list.windows)
                if (w.id == id && w.onScreen)
                    ordered.push_back(&w);
        for (const Window& w : list.windows)
            if (std::find(ordered.begin(), ordered.end(), &w) == ordered.end())
                ordered.push_back(&w);
        for (const Window* w : ordered) {
            DesktopWindow d;
            d.id = w->id;
            d.identity.title = w->title;
            d.normal = w->layer == 0;
            d.state = w->onScreen ? WindowState::Normal
                : w->minimised    ? WindowState::Minimised
                                  : WindowState::OtherDesktop;
            const bool theirs = owned.empty() ? w->process && *w->process == app
                                              : std::find(owned.begin(), owned.end(), w->id) != owned.end();
            if (theirs) {
                d.app = app;
                a.windows.push_back(w->id);
            }
            state->windows.push_back(std::move(d));
        }
        state->apps.push_back(std::move(a));
        return state;
    }
    // Like the X server: an off-screen window gives no image, a window only just redirected gives
    // `notReady` as often as `notReady` says, and a `still` window drawn once is `unchanged`.
    WindowCapture capture(uint32_t window, const CaptureSize& size, bool onlyIfChanged) override
    {
        ++looks;
        const Window* found = nullptr;
        for (const Window& w : list.windows)
            if (w.id == window)
                found = &w;
        if (!found)
            return {QImage(), CaptureError {"窗口已关闭", false}};
        const auto sized = [&](WindowCapture c) {
            c.width = found->frame.width;
            c.height = found->frame.height;
            return c;
        };
        if (!found->onScreen)
            return sized({QImage(), std::nullopt, NoImage::hidden});
        if (noImages)
            return sized({QImage(), std::nullopt, NoImage::notOffered});
        const auto [width, height] = size(found->frame.width, found->frame.height);
        if (int& pending = notReady[window]; pending > 0) {
            --pending;
            return sized({QImage(), std::nullopt, NoImage::notReady});
        }
        if (onlyIfChanged && still.count(window) && std::count(captures.begin(), captures.end(), window))
            return sized({QImage(), std::nullopt, NoImage::unchanged});
        captures.push_back(window);
        if (failure)
            return {QImage(), *failure};
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(QColor::fromRgb(window * 40 % 256, 80, 120));
        return sized({image, std::nullopt});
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
        for (Window& w : list.windows)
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
    int releases = 0;
};

} // namespace tabulo::testing
