// Renders the application icons from the mark, and pictures of the strip at 1x and 2x to look at.
//   strip_render icons <dir>   tolvane-<side>.png for 16...512 and tolvane.svg
//   strip_render strip <dir>   strip-<light|dark>-<1x|2x>.png and strip-centred-2x.png
//   strip_render marks <dir>   strip-marks-<light|dark>-<1x|2x>.png: counts, progress, attention, focus ring
#include <cstdio>
#include <fstream>

#include <QAbstractAnimation>
#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>

#include "native/strip/brand.h"
#include "native/strip/strip_action_button.h"
#include "native/strip/strip_view.h"
#include "support/fake_owner.h"

using namespace tabulo;

namespace {

// Stops at the first failed save and leaves the files already written in place. The directory must
// exist beforehand, which main ensures.
bool writeIcons(const QString& dir)
{
    for (int side : {16, 24, 32, 48, 64, 128, 256, 512}) {
        const QString path = dir + QStringLiteral("/tolvane-%1.png").arg(side);
        if (!Brand::appIconImage(side).save(path))
            return false;
    }
    // The same drawing as a vector, on a 512 canvas: a tile with a 10% margin, the mark inset.
    const double side = 512, tile = side * 0.9, margin = side * 0.05, inset = side * 0.14;
    // On the 512 canvas the tile is 460.8 wide, the margin 25.6 and the inset 71.68, so the mark
    // starts at 97.28 on both axes and is 317.44 wide.
    const Rect markArea {margin + inset, margin + inset, tile - 2 * inset, tile - 2 * inset};
    std::ofstream svg((dir + "/tolvane.svg").toStdString());
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"512\" height=\"512\" viewBox=\"0 0 512 512\">\n"
        << "<defs><linearGradient id=\"g\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">"
        << "<stop offset=\"0\" stop-color=\"#344a5e\"/><stop offset=\"1\" stop-color=\"#1a2531\"/>"
        << "</linearGradient></defs>\n"
        << "<rect x=\"" << margin << "\" y=\"" << margin << "\" width=\"" << tile << "\" height=\"" << tile
        << "\" rx=\"" << side * 0.2 << "\" fill=\"url(#g)\"/>\n";
    // markShapes is y-up within its rectangle; SVG is y-down over the whole canvas.
    for (const MarkShape& shape : Brand::markShapes({0, 0, markArea.width, markArea.height})) {
        // Flip first, within the mark's own height, then shift into the tile; flipping after the
        // shift would count the offset as part of the shape's position.
        const Rect r = flipped(shape.rect, markArea.height).offsetBy(markArea.x, markArea.y);
        svg << "<rect x=\"" << r.x << "\" y=\"" << r.y << "\" width=\"" << r.width << "\" height=\"" << r.height
            << "\" rx=\"" << shape.radius << "\" fill=\"" << (shape.accent ? "#f2b84b" : "#f4f1ea") << "\"/>\n";
    }
    svg << "</svg>\n";
    // A failed open sticks in the stream's state and turns the insertions after it into no-ops, so
    // this one test reports it.
    return bool(svg);
}

bool writeStrips(const QString& dir)
{
    testing::FakeOwner owner;
    // Ten entries against the owner's default maximum of 8 leave something to scroll.
    owner.list = testing::entries(10);
    owner.running = {"b", "c", "e"};
    // The active id has to be in the running set as well, because the owner's state() drops the
    // active mark from an entry that isn't running.
    owner.active = "c";
    for (bool dark : {false, true}) {
        // A new view for each palette, so the scroll position and hover of the light pass don't
        // carry over into the dark one.
        StripView view(owner);
        QPalette palette = view.palette();
        palette.setColor(QPalette::Window, dark ? QColor(0x2a, 0x2a, 0x2c) : QColor(0xec, 0xec, 0xec));
        palette.setColor(QPalette::WindowText, dark ? QColor(0xf2, 0xf2, 0xf2) : QColor(0x1d, 0x1d, 0x1f));
        view.setPalette(palette);
        owner.push(view);
        view.scrollBy(1);
        // No event loop runs here to advance the animation, so jump to its end; otherwise the
        // picture would catch the strip before it has finished moving.
        if (auto* animation = view.scrollAnimation())
            animation->setCurrentTime(animation->totalDuration());
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        // sendEvent delivers before it returns, so the event can live on the stack and the control
        // has handled it by the time the view is rendered.
        QApplication::sendEvent(view.controls()[2], &enter);
        for (int scale : {1, 2}) {
            // The image is sized in device pixels while the view paints in logical ones: a 300
            // wide view gives 600 pixels at 2x, and the pixel ratio set below scales the painting
            // to fill them.
            QImage image(view.size() * scale, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(scale);
            image.fill(palette.color(QPalette::Window));
            view.render(&image);
            const QString path = dir + QStringLiteral("/strip-%1-%2x.png").arg(dark ? "dark" : "light").arg(scale);
            if (!image.save(path))
                return false;
        }
    }
    // Centred mode draws its own rounded background; five entries need no scroll controls.
    owner.list = testing::entries(5);
    owner.isCentered = true;
    StripView centred(owner);
    owner.push(centred);
    QImage image(centred.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(QColor(0x6a, 0x8c, 0xaf));
    // Leaving out DrawWindowBackground keeps the blue fill visible wherever the strip itself
    // doesn't paint.
    centred.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.save(dir + "/strip-centred-2x.png");
}

// Counts 3 and 120, a progress bar at 60 %, an application asking for attention and the focus ring.
bool writeMarks(const QString& dir)
{
    testing::FakeOwner owner;
    owner.list = testing::entries(5);
    owner.running = {"a", "b", "c", "d"};
    owner.active = "a";
    owner.badges["a"] = {3, {}, false};
    owner.badges["b"] = {120, {}, false};
    owner.badges["c"] = {{}, 0.6, false};
    // Attention travels apart from the badges, as windowAttention. Entry e gets no mark and isn't
    // running, so it shows the plain look beside the others.
    owner.attention = {"d"};
    owner.reduce = true;
    for (bool dark : {false, true}) {
        StripView view(owner);
        QPalette palette = view.palette();
        palette.setColor(QPalette::Window, dark ? QColor(0x2a, 0x2a, 0x2c) : QColor(0xec, 0xec, 0xec));
        palette.setColor(QPalette::WindowText, dark ? QColor(0xf2, 0xf2, 0xf2) : QColor(0x1d, 0x1d, 0x1f));
        view.setPalette(palette);
        owner.push(view);
        // The keyboard on the second icon, as after the shortcut and Right.
        view.show();
        view.focusFromKeyboard();
        // Focus may arrive only through the event loop. The bound of 50 rounds of up to 10 ms,
        // about half a second, keeps the tool from hanging if it never comes.
        for (int i = 0; i < 50 && !view.hasFocus(); ++i)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QApplication::sendEvent(&view, &right);
        view.resetHover();
        for (int scale : {1, 2}) {
            QImage image(view.size() * scale, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(scale);
            image.fill(palette.color(QPalette::Window));
            view.render(&image);
            const QString path =
                dir + QStringLiteral("/strip-marks-%1-%2x.png").arg(dark ? "dark" : "light").arg(scale);
            if (!image.save(path))
                return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Has to come before the QApplication, which picks its platform plugin while being
    // constructed. A value already set by the caller wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // argv is read only when the count is right; otherwise the mode stays empty and falls into the
    // usage branch.
    const QString mode = argc == 3 ? QString(argv[1]) : QString();
    if (mode != "icons" && mode != "strip" && mode != "marks") {
        std::fprintf(stderr, "usage: strip_render icons|strip|marks <dir>\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[2]);
    // mkpath creates missing parents too and succeeds when the directory already exists, so
    // repeated runs into one place work.
    if (!QDir().mkpath(dir)) {
        std::fprintf(stderr, "strip_render: cannot create %s\n", argv[2]);
        return 1;
    }
    const bool ok = mode == "icons" ? writeIcons(dir) : mode == "strip" ? writeStrips(dir) : writeMarks(dir);
    if (!ok) {
        std::fprintf(stderr, "strip_render: cannot write into %s\n", argv[2]);
        return 1;
    }
    return 0;
}
