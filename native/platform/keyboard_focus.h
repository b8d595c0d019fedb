// Giving one of our own windows the keyboard when the user asked for it by a global shortcut.
#pragma once

class QWidget;

namespace tabulo {

// Asks for the keyboard as of now. The shortcut reached us on another connection than Qt's, so
// Qt's last server time can be older than the last change of focus, and the server ignores a
// focus request dated before that; no-op off X11.
void takeKeyboardFocus(QWidget* window);

} // namespace tabulo
