// Renders the hover card in each state into PNG files, to look at: card_gallery DIRECTORY.
#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTest>

#include "../native/support/fake_screen_capture.h"
#include "native/preview/screen_capture_access.h"
#include "native/preview/window_preview.h"
#include "support/fake_windows.h"
#include "support/fakes.h"

using namespace tabulo;
using namespace tabulo::testing;

namespace {

// A window image with a title bar and some text, so scaling quality shows.
QImage windowImage(int width, int height, const QString& text)
{
    // Every measure follows the height, so a smaller capture keeps the same layout: at 1000 high
    // the bar is 83 pixels, the letters 71, and the text starts at 166, below the bar. A height
    // under 14 would give a font size of 0, which Qt rejects.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(250, 250, 250));
    QPainter p(&image);
    p.fillRect(0, 0, width, height / 12, QColor(60, 90, 160));
    QFont font;
    font.setPixelSize(height / 14);
    p.setFont(font);
    p.drawText(QRect(0, height / 6, width, height), Qt::AlignHCenter | Qt::AlignTop, text);
    return image;
}

// Looks windows up in `layout` and paints their pictures on request, so the card can be drawn
// without a display. The card and main share one instance, and changes to `layout` or `noImages`
// show in later captures.
class PictureServer final : public WindowServer {
public:
    FakeWindowServer layout; // the windows, for their sizes and the desktop value
    bool noImages = false; // a compositor that gives none
    WindowCapture capture(uint32_t id, const CaptureSize& size, bool) override
    {
        for (const auto& w : layout.list.windows)
            if (w.id == id) {
                // The caller's function turns the window's own size into the picture size to
                // paint.
                const auto [width, height] = size(w.frame.width, w.frame.height);
                if (noImages) {
                    // Not an error: the capture error stays empty and the reason says that no
                    // images are offered, which is how the icon-only card is reached.
                    WindowCapture none {QImage(), std::nullopt, NoImage::notOffered};
                    none.width = w.frame.width;
                    none.height = w.frame.height;
                    return none;
                }
                WindowCapture c {windowImage(width, height,
                                             id == 1 ? QStringLiteral("Inbox — 12 unread") : QStringLiteral("Drafts")),
                                 std::nullopt};
                // The window's real size goes back with the picture, which may have been painted
                // smaller.
                c.width = w.frame.width;
                c.height = w.frame.height;
                return c;
            }
        // An id missing from the layout is answered as a failed capture, unlike the window above
        // that exists but has no image.
        return {QImage(), CaptureError {"gone", false}};
    }
    void release() override { }
    // A terminal's icon, drawn: the offscreen platform has no icon theme to take one from.
    QImage icon(uint32_t, int size) override
    {
        // At size 64 the body is 56 by 44 pixels at (4, 10) with a corner radius of 6.4, and the
        // rest stays transparent. The fixed margins leave no body at 20 or below.
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(40, 44, 52));
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(4, 10, size - 8, size - 20), size / 10.0, size / 10.0);
        p.setPen(QPen(QColor(120, 220, 120), size / 16.0));
        p.drawText(QRectF(14, 14, size - 20, size - 28), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral(">_"));
        return image;
    }
};

} // namespace

int main(int argc, char** argv)
{
    // Set before QApplication is built, because its constructor picks the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QDir out(argc > 1 ? argv[1] : ".");
    FakeScreenCaptureLog log;
    log.preflight = true;
    ScreenCaptureAccess access(std::make_unique<FakeScreenCaptureSystem>(log));
    auto server = std::make_shared<PictureServer>();
    server->layout.add(1, 700, 1600, 1000, "Inbox");
    server->layout.add(2, 700, 900, 700, "");
    server->layout.list.frontToBack = {1, 2};
    ManualWorker worker;
    // Nothing here calls advance(), so its clock stays at 0. It, the worker and the access object
    // are declared before the cards, which hold plain pointers to them and so must be destroyed
    // first.
    ManualScheduler scheduler;
    const auto make = [&](std::optional<int32_t> pid) {
        PreviewServices services {server, &worker, &scheduler, &access, false};
        // Reads the layout at each call, so the titles changed further down reach the last card.
        services.desktop = [&] { return server->layout.desktop(700); };
        auto preview =
            std::make_unique<WindowPreview>(std::move(services), QStringLiteral("邮件"),
                                            QIcon::fromTheme("mail-client"), pid, false, PreviewCallbacks {});
        preview->show();
        return preview;
    };
    const auto save = [&](WindowPreview& preview, const char* name) { preview.grab().save(out.filePath(name)); };

    auto live = make(700);
    live->start();
    worker.drain();
    save(*live, "card-live-first.png");
    live->select(1);
    worker.drain();
    // Runs the event loop for real time, so that Qt's own timers and repaints get their turn
    // before the picture is taken.
    QTest::qWait(300);
    save(*live, "card-live-second.png");

    auto states = make(700);
    // This card is never started: each state is set directly, and one widget passes through all
    // four, so every picture also shows a change from the state before it.
    for (const char* state : {"loading", "unavailable", "noWindow", "permissionRequired"}) {
        states->unavailable(state, QStringLiteral("屏幕权限尚未对当前进程生效\n已授权可重新检测或重开砚舟"));
        save(*states, (std::string("card-") + state + ".png").c_str());
    }
    // Without a process id the card has no application whose windows it could show.
    auto notRunning = make(std::nullopt);
    notRunning->start();
    save(*notRunning, "card-notRunning.png");

    // A compositor that gives no window images: the window's icon and title in the image area.
    server->noImages = true;
    server->layout.list.windows[0].title = "notes — foot";
    server->layout.list.windows[1].title = "build — foot";
    auto iconOnly = make(700);
    iconOnly->start();
    worker.drain();
    worker.drain();
    QTest::qWait(300);
    save(*iconOnly, "card-iconOnly.png");
    return 0;
}
