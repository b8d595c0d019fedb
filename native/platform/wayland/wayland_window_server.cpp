// The window server of a Wayland session: the reader's windows, with images where the compositor
// gives them (KWin's screenshot service) and none elsewhere.
#include "native/platform/wayland_windows.h"

#include "base/i18n.h"
#include "native/platform/wayland/published_windows.h"
#include "native/platform/window_images.h"

namespace tabulo {

std::unique_ptr<ClientWindows> makeWaylandClientWindows(const char* display,
                                                        std::shared_ptr<PublishedWindows> published);

namespace {

class WaylandWindowServer final : public WindowServer {
public:
    WaylandWindowServer(std::shared_ptr<PublishedWindows> published, std::function<WindowImageOffer()> probe,
                        std::function<KwinWindowImage(const std::string&)> kwin)
        : published_(std::move(published))
        , probe_(std::move(probe))
        , kwin_(std::move(kwin))
    {
    }

    WindowCapture capture(uint32_t window, const CaptureSize& size, bool) override
    {
        if (!published_->has(window))
            return closed();
        // Asked on the worker, at the first capture: the bus may block for a moment.
        if (!offer_)
            offer_ = probe_ ? probe_() : WindowImageOffer::none;
        const std::string handle = published_->handle(window);
        if (*offer_ == WindowImageOffer::kwinScreenShot && !handle.empty()) {
            KwinWindowImage got = kwin_(handle);
            if (got.gone)
                return closed();
            if (got.refused) {
                // Not authorised (no desktop entry naming the interface) or not answering: asking
                // again would only wait again.
                offer_ = WindowImageOffer::none;
            } else if (!got.image.isNull()) {
                WindowCapture c;
                c.width = got.image.width() / got.scale;
                c.height = got.image.height() / got.scale;
                const auto [width, height] =
                    size ? size(c.width, c.height) : std::pair<int, int>(got.image.width(), got.image.height());
                if (width <= 0 || height <= 0)
                    c.image = std::move(got.image);
                else if (got.image.width() != width || got.image.height() != height)
                    c.image = got.image.scaled(width, height, Qt::KeepAspectRatio, Qt::SmoothTransformation);
                else
                    c.image = std::move(got.image);
                return c;
            }
        }
        // A compositor's list gives no geometry: every window has the same nominal size.
        WindowCapture none {QImage(), std::nullopt, NoImage::notOffered};
        none.width = 800;
        none.height = 500;
        return none;
    }

    void release() override { }

private:
    static WindowCapture closed()
    {
        return {QImage(), CaptureError {base::translated(QT_TRANSLATE_NOOP("Tolvane", "窗口已关闭")), false}};
    }

    std::shared_ptr<PublishedWindows> published_;
    std::function<WindowImageOffer()> probe_;
    std::function<KwinWindowImage(const std::string&)> kwin_;
    std::optional<WindowImageOffer> offer_;
};

} // namespace

std::shared_ptr<WindowServer> makeWaylandWindowServer(std::shared_ptr<PublishedWindows> published,
                                                      std::function<WindowImageOffer()> probe,
                                                      std::function<KwinWindowImage(const std::string&)> kwin)
{
    if (!kwin)
        kwin = [](const std::string& handle) { return kwinCaptureWindow(handle); };
    return std::make_shared<WaylandWindowServer>(std::move(published), std::move(probe), std::move(kwin));
}

WaylandWindows makeWaylandWindows(const char* display)
{
    auto published = std::make_shared<PublishedWindows>();
    WaylandWindows made;
    made.reader = makeWaylandClientWindows(display, published);
    std::string name = display ? display : "";
    // Only KWin's session has the service; sway's globals and a missing service both give none.
    made.server = makeWaylandWindowServer(published, [name] {
        return windowImageOffer(waylandGlobals(name.empty() ? nullptr : name.c_str()), kwinScreenShotOffered());
    });
    return made;
}

} // namespace tabulo
