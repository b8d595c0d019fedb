// The light and dark palettes and applying one to a surface.
#include "native/platform/appearance.h"

#include <QApplication>
#include <QWidget>

namespace tabulo {

QPalette appearancePalette(bool dark)
{
    const QColor window = dark ? QColor(40, 40, 42) : QColor(246, 246, 246);
    const QColor text = dark ? QColor(236, 236, 236) : QColor(28, 28, 30);
    const QColor base = dark ? QColor(30, 30, 32) : QColor(255, 255, 255);
    const QColor button = dark ? QColor(58, 58, 60) : QColor(236, 236, 236);
    const QColor muted = dark ? QColor(152, 152, 157) : QColor(110, 110, 115);
    const QColor accent = dark ? QColor(10, 132, 255) : QColor(0, 122, 255);

    QPalette p(window);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, button);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, muted);
    p.setColor(QPalette::Highlight, accent);
    p.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
    p.setColor(QPalette::Link, accent);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, muted);
    return p;
}

void applyAppearance(QWidget* surface, std::optional<bool> dark)
{
    if (!surface)
        return;
    // The default-constructed palette carries no roles of its own, so the surface follows the
    // application palette (and with it the system) again.
    surface->setPalette(dark ? appearancePalette(*dark) : QPalette());
    surface->update();
}

} // namespace tabulo
