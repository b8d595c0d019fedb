// A system-wide key grab on the X11 root window.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QAbstractNativeEventFilter>
#include <QKeyCombination>

struct xcb_connection_t;

namespace host {

class GlobalShortcut : public QAbstractNativeEventFilter {
public:
    GlobalShortcut() = default;
    ~GlobalShortcut() override;

    // Grabs `combination` on the root window under every lock-modifier combination. False
    // when there is no X11 display or another client already holds the grab.
    bool grab(QKeyCombination combination, std::function<void()> action);
    void release();
    QKeyCombination combination() const { return combination_; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    xcb_connection_t* connection_ = nullptr;
    uint32_t root_ = 0;
    std::vector<uint8_t> keycodes_;
    uint16_t modifiers_ = 0;
    uint16_t ignored_ = 0; // lock modifiers: Caps, Num and Scroll Lock
    std::function<void()> action_;
    QKeyCombination combination_;
    bool installed_ = false;
};

} // namespace host
