// Applying the forced appearance's palette to a surface, or handing it back to the system's.
#include "native/platform/appearance.h"

#include <QWidget>

#include "native/platform/theme.h"

namespace tabulo {

void applyAppearance(QWidget* surface, std::optional<bool> dark)
{
    if (!surface)
        return;
    // The default-constructed palette carries no roles of its own, so the surface follows the
    // application palette (and with it the system) again.
    surface->setPalette(dark ? Theme::of(*dark).surfacePalette() : QPalette());
    surface->update();
}

} // namespace tabulo
