// Our own top-level windows where the compositor places them: the strip's panels, the card and the menus.
#pragma once

class QWidget;

namespace tabulo {

enum class SurfaceRole {
    // The status item: a panel at the top of its screen that keeps windows below its band.
    Panel,
    // A panel beside the status item (the centred strip): at the top edge too, reserving nothing more.
    SidePanel,
    // The hover card: beside the strip, without the keyboard.
    Card,
    // A menu: beside the strip; takes the keyboard, closes on a click elsewhere.
    Menu,
};

// Call once, before `window` is first shown; its owner then shows, moves, resizes, hides and
// deletes it as on X11. On X11, where Qt and the window manager place windows, this does nothing;
// in a Wayland session the window is never Qt's own: it is drawn into a surface of the
// compositor's panel layer (or a popup beside the strip), which gives the pointer and keys back.
void hostOnDesktop(QWidget* window, SurfaceRole role);

} // namespace tabulo
