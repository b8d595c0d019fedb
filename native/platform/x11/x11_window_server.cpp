// One-window capture and icons on X11: a connection of its own, MIT-SHM, Composite and Damage when offered.
#include "base/i18n.h"
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <xcb/composite.h>
#include <xcb/damage.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include "native/platform/window_server.h"
#include "native/platform/x11/x11_properties.h"
#include "native/platform/x11/x11_requests.h"

namespace tabulo {
namespace {

template <typename T>
using Reply = std::unique_ptr<T, decltype(&free)>;

template <typename T>
Reply<T> own(T* reply)
{
    return Reply<T>(reply, &free);
}

class X11WindowServer final : public WindowServer {
public:
    X11WindowServer(std::shared_ptr<x11::WorkerConnection> connection, double pixelsPerPoint)
        : shared_(std::move(connection))
        , c_(shared_->connection())
        , pixelsPerPoint_(pixelsPerPoint > 0 ? pixelsPerPoint : 1)
    {
        auto shm = own(xcb_shm_query_version_reply(c_, xcb_shm_query_version(c_), nullptr));
        shmOffered_ = shm != nullptr;
        auto composite = own(xcb_composite_query_version_reply(c_, xcb_composite_query_version(c_, 0, 2), nullptr));
        compositeOffered_ = composite && (composite->major_version > 0 || composite->minor_version >= 2);
        netIcon_ = atom("_NET_WM_ICON");
        // Damage needs XFixes negotiated first; without either, every capture reads the window.
        auto fixes = own(xcb_xfixes_query_version_reply(c_, xcb_xfixes_query_version(c_, 2, 0), nullptr));
        auto damage = fixes ? own(xcb_damage_query_version_reply(c_, xcb_damage_query_version(c_, 1, 1), nullptr))
                            : Reply<xcb_damage_query_version_reply_t>(nullptr, &free);
        const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c_, &xcb_damage_id);
        if (damage && extension && extension->present)
            damageEvent_ = extension->first_event + XCB_DAMAGE_NOTIFY;
        // Other readers of this connection (the tray's, the window reader's on the main thread)
        // hand over the notices they come across.
        shared_->follow(this, [this](const xcb_generic_event_t* event) { note(event); });
    }

    ~X11WindowServer() override
    {
        release();
        detachShm();
        shared_->unfollow(this);
    }

    WindowCapture capture(uint32_t window, const CaptureSize& size, bool onlyIfChanged) override
    {
        dropErrors();
        WindowCapture result = captureWindow(window, size, onlyIfChanged);
        dropErrors();
        return result;
    }

    QImage icon(uint32_t window, int size) override
    {
        // Up to 1 MB: enough for the usual sizes up to 256 pixels.
        auto reply = property(window, netIcon_, XCB_ATOM_CARDINAL, 1u << 18);
        QImage best;
        if (!reply || reply->format != 32)
            return best;
        const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
        const uint32_t length = reply->value_len;
        // Entries of width, height and width x height ARGB pixels: the smallest that is at least
        // `size`, else the largest.
        const uint32_t* chosen = nullptr;
        uint32_t chosenW = 0;
        uint32_t chosenH = 0;
        for (uint32_t i = 0; i + 2 <= length;) {
            const uint32_t w = data[i];
            const uint32_t h = data[i + 1];
            if (w == 0 || h == 0 || w > 1024 || h > 1024 || uint64_t(w) * h > length - i - 2)
                break;
            const bool better =
                !chosen || (chosenW < uint32_t(size) ? w > chosenW : (w >= uint32_t(size) && w < chosenW));
            if (better) {
                chosen = data + i + 2;
                chosenW = w;
                chosenH = h;
            }
            i += 2 + w * h;
        }
        if (!chosen)
            return best;
        best = QImage(reinterpret_cast<const uchar*>(chosen), int(chosenW), int(chosenH), int(chosenW) * 4,
                      QImage::Format_ARGB32)
                   .copy();
        return best;
    }

    void release() override
    {
        dropErrors();
        for (const auto& [w, t] : tracked_) {
            if (t.damage)
                xcb_damage_destroy(c_, t.damage);
            xcb_composite_unredirect_window(c_, w, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
        }
        tracked_.clear();
        xcb_flush(c_);
        dropErrors();
    }

private:
    using Clock = std::chrono::steady_clock;

    // A window redirected off screen for capturing, and what its Damage object has reported.
    struct Tracked {
        xcb_damage_damage_t damage = 0;
        Clock::time_point since; // redirected, or last seen mapped again
        bool drawn = false; // drawn into since then: its off-screen copy has content
        bool damaged = false; // drawn into since the last capture
        bool busy = false; // drawn into since the previous look
    };

    // Errors of requests whose replies were not awaited arrive as events, as do Damage notices.
    // Every event read goes to the connection's followers; Damage is noted (and re-armed) here.
    void dropErrors()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
            shared_->route(event);
            free(event);
        }
        std::vector<std::pair<xcb_drawable_t, xcb_damage_damage_t>> notices;
        {
            std::lock_guard lock(noticesMutex_);
            notices.swap(notices_);
        }
        for (const auto& [drawable, damage] : notices)
            if (auto it = tracked_.find(drawable); it != tracked_.end() && it->second.damage == damage) {
                it->second.drawn = it->second.damaged = it->second.busy = true;
                xcb_damage_subtract(c_, damage, XCB_NONE, XCB_NONE);
            }
        xcb_flush(c_);
    }

    // Called by whichever thread read the notice: kept for the worker's next capture.
    void note(const xcb_generic_event_t* event)
    {
        if (!damageEvent_ || (event->response_type & 0x7f) != damageEvent_)
            return;
        const auto* notice = reinterpret_cast<const xcb_damage_notify_event_t*>(event);
        std::lock_guard lock(noticesMutex_);
        notices_.emplace_back(notice->drawable, notice->damage);
    }

    // Whether the window's off-screen copy may be read: it has been drawn into since it was
    // redirected or mapped again, and the drawing has paused; or the client is too slow to wait for.
    static bool settled(Tracked& t)
    {
        const Clock::time_point now = Clock::now();
        if (t.since == Clock::time_point())
            t.since = now;
        const bool quiet = !t.busy;
        t.busy = false;
        return (t.drawn && quiet) || now - t.since > std::chrono::milliseconds(500);
    }

    WindowCapture captureWindow(uint32_t window, const CaptureSize& size, bool onlyIfChanged)
    {
        if (xcb_connection_has_error(c_))
            return failure(base::translated(QT_TRANSLATE_NOOP("Tolvane", "与显示服务器的连接已断开")));
        xcb_generic_error_t* error = nullptr;
        auto geometry = own(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), &error));
        auto attributes = own(xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window), nullptr));
        if (!geometry || !attributes) {
            const int code = error ? error->error_code : 0;
            free(error);
            // BadWindow and BadDrawable: the window is gone; anything else is named by its code.
            return code == 0 || code == XCB_WINDOW || code == XCB_DRAWABLE
                ? failure(base::translated(QT_TRANSLATE_NOOP("Tolvane", "窗口已关闭")))
                : failure(base::translated(QT_TRANSLATE_NOOP("Tolvane", "读取窗口时出现 X 错误 "))
                          + std::to_string(code));
        }
        // The server counts device pixels; the card counts points.
        const double pointsWide = geometry->width / pixelsPerPoint_;
        const double pointsHigh = geometry->height / pixelsPerPoint_;
        const auto sized = [&](WindowCapture c) {
            c.width = pointsWide;
            c.height = pointsHigh;
            return c;
        };
        auto known = tracked_.find(window);
        if (attributes->map_state != XCB_MAP_STATE_VIEWABLE) {
            // Mapped again later, it starts with a new, empty off-screen copy.
            if (known != tracked_.end()) {
                known->second.drawn = false;
                known->second.since = Clock::time_point();
            }
            return sized({QImage(), std::nullopt, NoImage::hidden});
        }
        const int w = geometry->width;
        const int h = geometry->height;
        const uint8_t depth = geometry->depth;
        const auto [width, height] = size ? size(pointsWide, pointsHigh) : std::pair<int, int>(w, h);

        // The window's own pixmap shows its content even where other windows cover it.
        xcb_drawable_t source = window;
        xcb_pixmap_t pixmap = 0;
        if (compositeOffered_) {
            if (known == tracked_.end()) {
                if (xcb_request_check(
                        c_, xcb_composite_redirect_window_checked(c_, window, XCB_COMPOSITE_REDIRECT_AUTOMATIC)))
                    return sized(readDirect(window, w, h, depth, width, height));
                Tracked t;
                t.since = Clock::now();
                if (damageEvent_) {
                    t.damage = xcb_generate_id(c_);
                    if (xcb_request_check(
                            c_, xcb_damage_create_checked(c_, t.damage, window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY)))
                        t.damage = 0;
                }
                known = tracked_.emplace(window, t).first;
                // Redirecting maps the window anew: it is exposed and redrawn, and until then its
                // copy holds only what was visible of it, black elsewhere.
                if (known->second.damage)
                    return sized({QImage(), std::nullopt, NoImage::notReady});
            }
            Tracked& t = known->second;
            if (t.damage) {
                if (!settled(t))
                    return sized({QImage(), std::nullopt, NoImage::notReady});
                if (onlyIfChanged && !t.damaged)
                    return sized({QImage(), std::nullopt, NoImage::unchanged});
                t.damaged = false;
            }
            {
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
        return sized(finish(std::move(image), width, height));
    }

    WindowCapture readDirect(xcb_window_t window, int w, int h, uint8_t depth, int width, int height)
    {
        return finish(read(window, 0, w, h, depth), width, height);
    }

    static WindowCapture finish(QImage image, int width, int height)
    {
        if (image.isNull())
            return failure(base::translated(QT_TRANSLATE_NOOP("Tolvane", "无法读取窗口图像")));
        if (image.width() != width || image.height() != height)
            image = image.scaled(width, height, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return {std::move(image), std::nullopt};
    }

    static WindowCapture failure(const std::string& message) { return {QImage(), CaptureError {message, false}}; }

    xcb_atom_t atom(const char* name)
    {
        auto r = own(xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, uint16_t(strlen(name)), name), nullptr));
        return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    Reply<xcb_get_property_reply_t> property(xcb_window_t w, xcb_atom_t name, xcb_atom_t type, uint32_t length = 1024)
    {
        return own(xcb_get_property_reply(c_, xcb_get_property(c_, 0, w, name, type, 0, length), nullptr));
    }

    QImage read(xcb_drawable_t drawable, int inset, int w, int h, uint8_t depth)
    {
        if (w <= 0 || h <= 0 || (depth != 24 && depth != 32))
            return {};
        const size_t bytes = size_t(w) * size_t(h) * 4;
        const QImage::Format format = depth == 32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
        if (shmOffered_ && attachShm(bytes)) {
            auto r =
                own(xcb_shm_get_image_reply(c_,
                                            xcb_shm_get_image(c_, drawable, int16_t(inset), int16_t(inset), uint16_t(w),
                                                              uint16_t(h), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, shmSeg_, 0),
                                            nullptr));
            if (!r)
                return {};
            // Copied out so the segment can be reused by the next capture while this image lives on.
            return QImage(static_cast<const uchar*>(shmAddr_), w, h, w * 4, format).copy();
        }
        auto r = own(xcb_get_image_reply(c_,
                                         xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, int16_t(inset),
                                                       int16_t(inset), uint16_t(w), uint16_t(h), ~0u),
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

    std::shared_ptr<x11::WorkerConnection> shared_;
    xcb_connection_t* c_;
    xcb_atom_t netIcon_;
    bool shmOffered_ = false;
    bool compositeOffered_ = false;
    xcb_shm_seg_t shmSeg_ = 0;
    void* shmAddr_ = nullptr;
    size_t shmSize_ = 0;
    double pixelsPerPoint_ = 1;
    uint8_t damageEvent_ = 0; // response type of a Damage notice; 0 without the extension
    std::map<xcb_window_t, Tracked> tracked_;
    std::mutex noticesMutex_;
    std::vector<std::pair<xcb_drawable_t, xcb_damage_damage_t>> notices_;
};

} // namespace

std::unique_ptr<WindowServer> makeX11WindowServer(double pixelsPerPoint)
{
    std::shared_ptr<x11::WorkerConnection> shared = x11::WorkerConnection::get();
    if (!shared)
        return nullptr;
    return std::make_unique<X11WindowServer>(std::move(shared), pixelsPerPoint);
}

} // namespace tabulo
