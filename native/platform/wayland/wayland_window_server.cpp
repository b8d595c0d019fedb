// The window server of a Wayland session: the reader's windows, and no images where the
// compositor offers none.
#include "native/platform/wayland_windows.h"

#include <algorithm>

#include "base/i18n.h"
#include "native/platform/wayland/published_windows.h"

namespace tabulo {

std::unique_ptr<ClientWindows> makeWaylandClientWindows(const char* display,
                                                        std::shared_ptr<PublishedWindows> published);

namespace {

class WaylandWindowServer final : public WindowServer {
public:
    explicit WaylandWindowServer(std::shared_ptr<PublishedWindows> published)
        : published_(std::move(published))
    {
    }

    WindowList windows() override { return published_->read(); }

    WindowCapture capture(uint32_t window, int, int, bool) override
    {
        const WindowList list = published_->read();
        const bool known = std::any_of(list.windows.begin(), list.windows.end(),
                                       [&](const ServerWindow& w) { return w.id == window; });
        if (!known)
            return {QImage(), CaptureError {base::translated(QT_TRANSLATE_NOOP("Tolvane", "窗口已关闭")), false}};
        return {QImage(), std::nullopt, NoImage::notOffered};
    }

    void release() override { }

private:
    std::shared_ptr<PublishedWindows> published_;
};

} // namespace

WindowServer::WindowList serverWindows(const std::vector<ClientWindow>& windows)
{
    WindowServer::WindowList list;
    for (const ClientWindow& w : windows) {
        ServerWindow s;
        s.id = w.window;
        s.frame = {0, 0, 800, 500};
        s.title = w.identity.title;
        s.layer = w.normal ? 0 : 1;
        if (w.pid > 0)
            s.process = w.pid;
        s.onScreen = !w.hidden;
        s.minimised = w.hidden;
        list.windows.push_back(std::move(s));
    }
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if (!it->hidden)
            list.frontToBack.push_back(it->window);
    return list;
}

WaylandWindows makeWaylandWindows(const char* display)
{
    auto published = std::make_shared<PublishedWindows>();
    WaylandWindows made;
    made.reader = makeWaylandClientWindows(display, published);
    made.server = std::make_shared<WaylandWindowServer>(published);
    return made;
}

} // namespace tabulo
