// Window list and one-window capture on X11: a connection of its own, MIT-SHM and Composite when offered.
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <xcb/composite.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include "native/platform/window_server.h"

namespace tabulo {
namespace {

template<typename T>
using Reply = std::unique_ptr<T, decltype(&free)>;

template<typename T>
Reply<T> own(T* reply)
{
    return Reply<T>(reply, &free);
}

class X11WindowServer final : public WindowServer {
public:
    X11WindowServer(xcb_connection_t* connection, xcb_screen_t* screen) : c_(connection), screen_(screen)
    {
        stacking_ = atom("_NET_CLIENT_LIST_STACKING");
        netName_ = atom("_NET_WM_NAME");
        utf8_ = atom("UTF8_STRING");
        pidAtom_ = atom("_NET_WM_PID");
        state_ = atom("_NET_WM_STATE");
        hidden_ = atom("_NET_WM_STATE_HIDDEN");
        type_ = atom("_NET_WM_WINDOW_TYPE");
        normal_ = atom("_NET_WM_WINDOW_TYPE_NORMAL");
        dialog_ = atom("_NET_WM_WINDOW_TYPE_DIALOG");
        auto shm = own(xcb_shm_query_version_reply(c_, xcb_shm_query_version(c_), nullptr));
        shmOffered_ = shm != nullptr;
        auto composite = own(xcb_composite_query_version_reply(c_, xcb_composite_query_version(c_, 0, 2), nullptr));
        compositeOffered_ = composite && (composite->major_version > 0 || composite->minor_version >= 2);
    }

    ~X11WindowServer() override
    {
        release();
        detachShm();
        xcb_disconnect(c_);
    }

    WindowList windows() override
    {
        WindowList out;
        std::vector<xcb_window_t> bottomToTop = clientWindows();
        for (auto it = bottomToTop.rbegin(); it != bottomToTop.rend(); ++it) {
            std::optional<ServerWindow> w = describe(*it);
            if (!w)
                continue;
            if (w->onScreen)
                out.frontToBack.push_back(w->id);
            out.windows.push_back(std::move(*w));
        }
        dropErrors();
        return out;
    }

    WindowCapture capture(uint32_t window, int width, int height) override
    {
        WindowCapture result = captureWindow(window, width, height);
        dropErrors();
        return result;
    }

    void release() override
    {
        for (xcb_window_t w : redirected_)
            xcb_composite_unredirect_window(c_, w, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
        redirected_.clear();
        xcb_flush(c_);
        dropErrors();
    }

private:
    // Errors of requests whose replies were not awaited arrive as events; nobody else reads this
    // connection, so they are dropped here instead of piling up.
    void dropErrors()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c_))
            free(event);
    }

    WindowCapture captureWindow(uint32_t window, int width, int height)
    {
        if (xcb_connection_has_error(c_))
            return failure("与显示服务器的连接已断开");
        xcb_generic_error_t* error = nullptr;
        auto geometry = own(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), &error));
        auto attributes = own(xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window), nullptr));
        if (!geometry || !attributes) {
            const int code = error ? error->error_code : 0;
            free(error);
            // BadWindow and BadDrawable: the window is gone; anything else is named by its code.
            return code == 0 || code == XCB_WINDOW || code == XCB_DRAWABLE
                ? failure("窗口已关闭")
                : failure(("读取窗口时出现 X 错误 " + std::to_string(code)).c_str());
        }
        if (attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            return failure("窗口不在屏幕上，无法读取");
        const int w = geometry->width;
        const int h = geometry->height;
        const uint8_t depth = geometry->depth;

        // The window's own pixmap shows its content even where other windows cover it.
        xcb_drawable_t source = window;
        xcb_pixmap_t pixmap = 0;
        if (compositeOffered_) {
            if (!redirected_.count(window)) {
                if (!xcb_request_check(c_, xcb_composite_redirect_window_checked(c_, window, XCB_COMPOSITE_REDIRECT_AUTOMATIC)))
                    redirected_.insert(window);
            }
            if (redirected_.count(window)) {
                pixmap = xcb_generate_id(c_);
                if (xcb_request_check(c_, xcb_composite_name_window_pixmap_checked(c_, window, pixmap)))
                    pixmap = 0;
                else
                    source = pixmap;
            }
        }
        // A named pixmap includes the border; the window's content starts inside it.
        const int inset = pixmap ? geometry->border_width : 0;
        QImage image = read(source, inset, w, h, depth);
        if (pixmap)
            xcb_free_pixmap(c_, pixmap);
        if (image.isNull())
            return failure("无法读取窗口图像");
        if (image.width() != width || image.height() != height)
            image = image.scaled(width, height, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return {std::move(image), std::nullopt};
    }

    static WindowCapture failure(const char* message) { return {QImage(), CaptureError {message, false}}; }

    xcb_atom_t atom(const char* name)
    {
        auto r = own(xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, uint16_t(strlen(name)), name), nullptr));
        return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    Reply<xcb_get_property_reply_t> property(xcb_window_t w, xcb_atom_t name, xcb_atom_t type, uint32_t length = 1024)
    {
        return own(xcb_get_property_reply(c_, xcb_get_property(c_, 0, w, name, type, 0, length), nullptr));
    }

    std::vector<xcb_window_t> clientWindows()
    {
        std::vector<xcb_window_t> out;
        if (auto list = property(screen_->root, stacking_, XCB_ATOM_WINDOW, 4096); list && list->format == 32 && list->value_len) {
            auto* ids = static_cast<xcb_window_t*>(xcb_get_property_value(list.get()));
            out.assign(ids, ids + list->value_len);
            return out;
        }
        // No window manager: the root's children in stacking order, bottom first.
        if (auto tree = own(xcb_query_tree_reply(c_, xcb_query_tree(c_, screen_->root), nullptr))) {
            auto* children = xcb_query_tree_children(tree.get());
            out.assign(children, children + xcb_query_tree_children_length(tree.get()));
        }
        return out;
    }

    std::optional<ServerWindow> describe(xcb_window_t window)
    {
        auto attributes = own(xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window), nullptr));
        auto geometry = own(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), nullptr));
        if (!attributes || !geometry || attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY)
            return std::nullopt;
        auto origin = own(xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, window, screen_->root, 0, 0), nullptr));
        ServerWindow w;
        w.id = window;
        const double x = origin ? origin->dst_x : geometry->x;
        const double y = origin ? origin->dst_y : geometry->y;
        w.frame = {x, double(screen_->height_in_pixels) - y - geometry->height, double(geometry->width), double(geometry->height)};
        bool minimised = false;
        if (auto state = property(window, state_, XCB_ATOM_ATOM); state && state->format == 32) {
            auto* atoms = static_cast<xcb_atom_t*>(xcb_get_property_value(state.get()));
            for (uint32_t i = 0; i < state->value_len; ++i)
                minimised = minimised || atoms[i] == hidden_;
        }
        w.onScreen = attributes->map_state == XCB_MAP_STATE_VIEWABLE && !minimised;
        // Override-redirect windows (menus, tool tips) and typed non-application windows sit above
        // the normal layer.
        w.layer = attributes->override_redirect ? 101 : 0;
        if (auto type = property(window, type_, XCB_ATOM_ATOM); type && type->format == 32 && type->value_len) {
            const xcb_atom_t first = *static_cast<xcb_atom_t*>(xcb_get_property_value(type.get()));
            if (first != normal_ && first != dialog_)
                w.layer = 3;
        }
        if (auto pid = property(window, pidAtom_, XCB_ATOM_CARDINAL); pid && pid->format == 32 && pid->value_len)
            w.process = int32_t(*static_cast<uint32_t*>(xcb_get_property_value(pid.get())));
        auto name = property(window, netName_, utf8_);
        if (!name || !name->value_len)
            name = property(window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY);
        if (name && name->format == 8)
            w.title.assign(static_cast<const char*>(xcb_get_property_value(name.get())), xcb_get_property_value_length(name.get()));
        return w;
    }

    QImage read(xcb_drawable_t drawable, int inset, int w, int h, uint8_t depth)
    {
        if (w <= 0 || h <= 0 || (depth != 24 && depth != 32))
            return {};
        const size_t bytes = size_t(w) * size_t(h) * 4;
        const QImage::Format format = depth == 32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
        if (shmOffered_ && attachShm(bytes)) {
            auto r = own(xcb_shm_get_image_reply(
                c_, xcb_shm_get_image(c_, drawable, int16_t(inset), int16_t(inset), uint16_t(w), uint16_t(h), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, shmSeg_, 0),
                nullptr));
            if (!r)
                return {};
            // Copied out so the segment can be reused by the next capture while this image lives on.
            return QImage(static_cast<const uchar*>(shmAddr_), w, h, w * 4, format).copy();
        }
        auto r = own(xcb_get_image_reply(c_, xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, int16_t(inset), int16_t(inset), uint16_t(w), uint16_t(h), ~0u),
                                         nullptr));
        if (!r || size_t(xcb_get_image_data_length(r.get())) < bytes)
            return {};
        return QImage(xcb_get_image_data(r.get()), w, h, w * 4, format).copy();
    }

    bool attachShm(size_t bytes)
    {
        if (shmAddr_ && shmSize_ >= bytes)
            return true;
        detachShm();
        const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (id < 0)
            return false;
        void* addr = shmat(id, nullptr, 0);
        // Marked for removal at once: the segment disappears with the last detach, even after a crash.
        shmctl(id, IPC_RMID, nullptr);
        if (addr == reinterpret_cast<void*>(-1))
            return false;
        shmSeg_ = xcb_generate_id(c_);
        if (xcb_request_check(c_, xcb_shm_attach_checked(c_, shmSeg_, uint32_t(id), 0))) {
            shmdt(addr);
            shmOffered_ = false; // a remote server cannot share memory with us
            return false;
        }
        shmAddr_ = addr;
        shmSize_ = bytes;
        return true;
    }

    void detachShm()
    {
        if (!shmAddr_)
            return;
        xcb_shm_detach(c_, shmSeg_);
        xcb_flush(c_);
        shmdt(shmAddr_);
        shmAddr_ = nullptr;
        shmSize_ = 0;
    }

    xcb_connection_t* c_;
    xcb_screen_t* screen_;
    xcb_atom_t stacking_, netName_, utf8_, pidAtom_, state_, hidden_, type_, normal_, dialog_;
    bool shmOffered_ = false;
    bool compositeOffered_ = false;
    xcb_shm_seg_t shmSeg_ = 0;
    void* shmAddr_ = nullptr;
    size_t shmSize_ = 0;
    std::set<xcb_window_t> redirected_;
};

} // namespace

std::unique_ptr<WindowServer> makeX11WindowServer()
{
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return nullptr;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; it.rem && i < screenNumber; ++i)
        xcb_screen_next(&it);
    if (!it.rem) {
        xcb_disconnect(c);
        return nullptr;
    }
    return std::make_unique<X11WindowServer>(c, it.data);
}

} // namespace tabulo
