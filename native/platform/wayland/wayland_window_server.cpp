// The window server of a Wayland session: the reader's windows, and no images where the
// compositor offers none.
#include "native/platform/wayland_windows.h"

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

    WindowCapture capture(uint32_t window, const CaptureSize&, bool) override
    {
        if (!published_->has(window))
            return {QImage(), CaptureError {base::translated(QT_TRANSLATE_NOOP("Tolvane", "窗口已关闭")), false}};
        // A compositor's list gives no geometry: every window has the same nominal size.
        WindowCapture none {QImage(), std::nullopt, NoImage::notOffered};
        none.width = 800;
        none.height = 500;
        return none;
    }

    void release() override { }

private:
    std::shared_ptr<PublishedWindows> published_;
};

} // namespace

WaylandWindows makeWaylandWindows(const char* display)
{
    auto published = std::make_shared<PublishedWindows>();
    WaylandWindows made;
    made.reader = makeWaylandClientWindows(display, published);
    made.server = std::make_shared<WaylandWindowServer>(published);
    return made;
}

} // namespace tabulo
