// Screen-recording permission on X11: any client may read windows, so only the window list is probed.
#include "native/platform/screen_capture_system.h"

#include <cstdlib>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>

#include <xcb/xcb.h>

#include "base/i18n.h"

namespace tabulo {
namespace {

// The application's own connection when Qt draws on X11; otherwise one of the probe's, opened at
// the first probe and kept, so that a probe never opens a connection of its own.
class WindowListProbe {
public:
    WindowListProbe() = default;
    WindowListProbe(const WindowListProbe&) = delete;
    WindowListProbe& operator=(const WindowListProbe&) = delete;
    ~WindowListProbe()
    {
        if (own_)
            xcb_disconnect(own_);
    }

    // Whether the root window's children could be listed.
    base::Result<> readWindowList()
    {
        xcb_connection_t* c = connection();
        if (!c)
            return base::fail(base::translated(QT_TRANSLATE_NOOP("Tolvane", "无法连接到显示服务器")));
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        xcb_query_tree_reply_t* tree =
            screen ? xcb_query_tree_reply(c, xcb_query_tree(c, screen->root), nullptr) : nullptr;
        const bool read = tree != nullptr;
        free(tree);
        if (!read)
            return base::fail(base::translated(QT_TRANSLATE_NOOP("Tolvane", "无法读取窗口列表")));
        return {};
    }

private:
    xcb_connection_t* connection()
    {
        if (qGuiApp && QGuiApplication::platformName() == QStringLiteral("xcb"))
            if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>(); x11 && x11->connection())
                return x11->connection();
        if (own_ && xcb_connection_has_error(own_)) {
            xcb_disconnect(own_);
            own_ = nullptr;
        }
        if (!own_ && std::getenv("DISPLAY")) {
            own_ = xcb_connect(nullptr, nullptr);
            if (xcb_connection_has_error(own_)) {
                xcb_disconnect(own_);
                own_ = nullptr;
            }
        }
        return own_;
    }

    xcb_connection_t* own_ = nullptr;
};

class X11ScreenCaptureSystem final : public ScreenCaptureSystem {
public:
    bool preflight() override { return true; }
    void requestAccess() override { }
    // No settings pane exists for this permission here; the link opens nothing.
    void openSettingsLink(const std::string&) override { }

    void queryShareableContent(QueryDone done) override
    {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) {
            // No loop to defer to: answer now rather than never.
            done(probe_->readWindowList());
            return;
        }
        // The probe outlives this object while an answer is on its way.
        QMetaObject::invokeMethod(
            app, [probe = probe_, done = std::move(done)] { done(probe->readWindowList()); }, Qt::QueuedConnection);
    }

private:
    std::shared_ptr<WindowListProbe> probe_ = std::make_shared<WindowListProbe>();
};

} // namespace

std::unique_ptr<ScreenCaptureSystem> makeX11ScreenCaptureSystem() { return std::make_unique<X11ScreenCaptureSystem>(); }

} // namespace tabulo
