// Screens from QScreen: geometry and available geometry turned into model coordinates.
#include "native/platform/screens.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

#include "native/platform/x11/window_type.h"
#include "native/platform/x11/x11_monitors.h"

namespace tabulo {
namespace {

// Reads Qt's screens afresh on each query and keeps no copy; the only state is the observer, which
// the signals connected in the constructor and in watch() reach through changed().
class QtScreens final : public Screens {
public:
    QtScreens()
    {
        if (auto* app = qGuiApp) {
            QObject::connect(app, &QGuiApplication::screenAdded, &context_, [this](QScreen* s) {
                // A new screen is watched before the observer hears of it, so its later geometry
                // changes are reported as well. Screens already present are connected in the loop
                // below.
                watch(s);
                changed();
            });
            QObject::connect(app, &QGuiApplication::screenRemoved, &context_, [this](QScreen*) { changed(); });
            QObject::connect(app, &QGuiApplication::primaryScreenChanged, &context_, [this](QScreen*) { changed(); });
            for (QScreen* s : app->screens())
                watch(s);
        }
    }

    std::vector<ScreenInfo> screens() const override
    {
        std::vector<ScreenInfo> out;
        if (!qGuiApp)
            return out;
        // One height serves the whole list, so all frames are flipped about the same line and stay
        // consistent with each other.
        const double h = primaryHeight();
        QScreen* first = stripScreen();
        if (first)
            out.push_back(info(first, h));
        // The strip's screen is already at the front and is skipped here, so no screen appears
        // twice.
        for (QScreen* s : QGuiApplication::screens())
            if (s != first)
                out.push_back(info(s, h));
        return out;
    }

    std::optional<ScreenInfo> mainScreen() const override
    {
        QScreen* screen = qGuiApp ? stripScreen() : nullptr;
        if (!screen)
            return std::nullopt;
        return info(screen, primaryHeight());
    }

    // 0 when there is no application or no primary screen.
    double primaryHeight() const override
    {
        QScreen* primary = qGuiApp ? QGuiApplication::primaryScreen() : nullptr;
        return primary ? primary->geometry().height() : 0;
    }

    std::vector<Rect> topBands(double height) const override
    {
        std::vector<Rect> out;
        if (!qGuiApp)
            return out;
        for (QScreen* s : QGuiApplication::screens()) {
            // Overrides the base version because the server counts device pixels: on a screen with
            // ratio 2, a height of 24 becomes a band 48 pixels high.
            const QRect device = deviceGeometry(s->geometry(), s);
            out.push_back(
                {double(device.x()), double(device.y()), double(device.width()), height * s->devicePixelRatio()});
        }
        return out;
    }

    // Replaces the earlier observer; an empty function stops the notices.
    void setObserver(std::function<void()> changed) override { observer_ = std::move(changed); }

private:
    static ScreenInfo info(QScreen* s, double primaryHeight)
    {
        return {modelFromQt(s->geometry(), primaryHeight), modelFromQt(s->availableGeometry(), primaryHeight)};
    }

    void watch(QScreen* s)
    {
        // Work area changes, such as a panel reserving an edge, come with their own signal, apart
        // from changes of geometry.
        QObject::connect(s, &QScreen::geometryChanged, &context_, [this](const QRect&) { changed(); });
        QObject::connect(s, &QScreen::availableGeometryChanged, &context_, [this](const QRect&) { changed(); });
    }

    void changed()
    {
        if (observer_)
            observer_();
    }

    QObject context_; // disconnects every watch when the screens go
    std::function<void()> observer_;
};

} // namespace

std::unique_ptr<Screens> makeQtScreens() { return std::make_unique<QtScreens>(); }

QScreen* stripScreen()
{
    if (!qGuiApp)
        return nullptr;
    const QList<QScreen*> all = QGuiApplication::screens();
    // Qt calls some screen primary even when the server names none; only the server's word counts.
    const std::vector<Monitor> server = x11Monitors();
    // Built in the order of `all`, one entry per screen, because stripMonitor answers with an
    // index that is used on `all` below.
    std::vector<Monitor> monitors;
    for (QScreen* s : all) {
        const QRect device = deviceGeometry(s->geometry(), s);
        Monitor m {{double(device.x()), double(device.y()), double(device.width()), double(device.height())}, false};
        // With no monitor list from the server, Qt's choice of primary is used. Otherwise a screen
        // counts as primary only if its device frame equals that of a monitor the server marks so;
        // if none matches, no entry is primary and stripMonitor decides without one.
        if (server.empty())
            m.primary = s == QGuiApplication::primaryScreen();
        else
            for (const Monitor& known : server)
                m.primary = m.primary || (known.primary && known.frame == m.frame);
        monitors.push_back(m);
    }
    const auto chosen = stripMonitor(monitors);
    // Falls back to Qt's primary screen when the rule picks nothing; that can itself be null, so
    // callers test the result.
    return chosen ? all[static_cast<qsizetype>(*chosen)] : QGuiApplication::primaryScreen();
}

} // namespace tabulo
