// Screens from QScreen: geometry and available geometry turned into model coordinates.
#include "native/platform/screens.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

namespace tabulo {
namespace {

class QtScreens final : public Screens {
public:
    QtScreens()
    {
        if (auto* app = qGuiApp) {
            QObject::connect(app, &QGuiApplication::screenAdded, &context_, [this](QScreen* s) { watch(s); changed(); });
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
        const double h = primaryHeight();
        QScreen* primary = QGuiApplication::primaryScreen();
        if (primary)
            out.push_back(info(primary, h));
        for (QScreen* s : QGuiApplication::screens())
            if (s != primary)
                out.push_back(info(s, h));
        return out;
    }

    std::optional<ScreenInfo> mainScreen() const override
    {
        if (!qGuiApp || !QGuiApplication::primaryScreen())
            return std::nullopt;
        return info(QGuiApplication::primaryScreen(), primaryHeight());
    }

    double primaryHeight() const override
    {
        QScreen* primary = qGuiApp ? QGuiApplication::primaryScreen() : nullptr;
        return primary ? primary->geometry().height() : 0;
    }

    void setObserver(std::function<void()> changed) override { observer_ = std::move(changed); }

private:
    static ScreenInfo info(QScreen* s, double primaryHeight)
    {
        return {modelFromQt(s->geometry(), primaryHeight), modelFromQt(s->availableGeometry(), primaryHeight)};
    }

    void watch(QScreen* s)
    {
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

} // namespace tabulo
