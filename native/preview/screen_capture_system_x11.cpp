// Screen-recording permission on X11: any client may read windows, so only the window list is probed.
#include <QCoreApplication>
#include "base/i18n.h"
#include <QMetaObject>

#include <xcb/xcb.h>

#include "native/preview/screen_capture_system.h"

namespace tabulo {
namespace {

// nullopt when the root window's children could be listed.
std::optional<std::string> readWindowList()
{
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return base::translated(QT_TRANSLATE_NOOP("Tolvane", "无法连接到显示服务器"));
    }
    std::optional<std::string> error = base::translated(QT_TRANSLATE_NOOP("Tolvane", "无法读取窗口列表"));
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; it.rem && i < screenNumber; ++i)
        xcb_screen_next(&it);
    if (it.rem) {
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(connection, xcb_query_tree(connection, it.data->root), nullptr);
        if (tree)
            error.reset();
        free(tree);
    }
    xcb_disconnect(connection);
    return error;
}

class X11ScreenCaptureSystem final : public ScreenCaptureSystem {
public:
    bool preflight() override { return true; }
    void requestAccess() override {}
    // No settings pane exists for this permission here; the link opens nothing.
    void openSettingsLink(const std::string&) override {}

    void queryShareableContent(QueryDone done) override
    {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) {
            // No loop to defer to: answer now rather than never.
            done(readWindowList());
            return;
        }
        QMetaObject::invokeMethod(app, [done = std::move(done)] { done(readWindowList()); }, Qt::QueuedConnection);
    }
};

} // namespace

std::unique_ptr<ScreenCaptureSystem> makeX11ScreenCaptureSystem() { return std::make_unique<X11ScreenCaptureSystem>(); }

} // namespace tabulo
