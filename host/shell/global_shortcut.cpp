// A system-wide key grab on the X11 root window through xcb.
#include "host/shell/global_shortcut.h"

#include <cstdlib>
#include <memory>

#include <QGuiApplication>

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace host {

namespace {

// Turns a Qt key combination into passive key grabs on the X root window and runs an action when a
// matching press arrives. `grab` translates the key to a keysym and then to keycodes, works out
// which lock modifiers to disregard, and asks the server for each key and lock variant. Only when
// all are granted does it install the object as a native event filter. `nativeEventFilter` then
// compares presses with the stored keycodes and modifiers, and `release` undoes the grabs and
// clears the action.
xcb_keysym_t keysymFor(Qt::Key key)
{
    // Qt's codes of the printable ASCII keys are the X keysyms, letters in upper case.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return xcb_keysym_t(XK_a + (key - Qt::Key_A));
    // Has to follow the letter test: this range contains A to Z too, and would give the upper-case
    // keysym, 0x41 for A, where the lower-case 0x61 is wanted.
    if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde)
        return xcb_keysym_t(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return xcb_keysym_t(XK_F1 + (key - Qt::Key_F1));
    return 0;
}

// The modifier bit that carries `keysym` in the server's modifier map (NumLock is usually Mod2,
// ScrollLock varies), or 0.
uint16_t maskOf(xcb_connection_t* c, xcb_key_symbols_t* symbols, xcb_keysym_t keysym)
{
    std::unique_ptr<xcb_keycode_t, decltype(&std::free)> codes(xcb_key_symbols_get_keycode(symbols, keysym),
                                                               &std::free);
    if (!codes)
        return 0;
    std::unique_ptr<xcb_get_modifier_mapping_reply_t, decltype(&std::free)> map(
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr), &std::free);
    if (!map)
        return 0;
    const xcb_keycode_t* keys = xcb_get_modifier_mapping_keycodes(map.get());
    const int perMod = map->keycodes_per_modifier;
    // The reply is eight rows of `perMod` keycodes, one row for each modifier bit. A Num Lock
    // keycode found in row 4 gives 1 << 4 = 0x10, which is Mod2.
    for (int mod = 0; mod < 8; ++mod)
        for (int i = 0; i < perMod; ++i)
            for (const xcb_keycode_t* k = codes.get(); *k != XCB_NO_SYMBOL; ++k)
                if (keys[mod * perMod + i] == *k)
                    return uint16_t(1u << mod);
    return 0;
}

} // namespace

GlobalShortcut::~GlobalShortcut() { release(); }

bool GlobalShortcut::grab(QKeyCombination combination, std::function<void()> action)
{
    // The earlier grab goes first, so a failure below leaves no shortcut active, not the old one.
    release();
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return false;
    connection_ = x11->connection();
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    root_ = xcb_setup_roots_iterator(setup).data->root;

    const xcb_keysym_t keysym = keysymFor(combination.key());
    if (!keysym)
        return false;
    std::unique_ptr<xcb_key_symbols_t, decltype(&xcb_key_symbols_free)> symbols(xcb_key_symbols_alloc(connection_),
                                                                                &xcb_key_symbols_free);
    if (!symbols)
        return false;
    std::unique_ptr<xcb_keycode_t, decltype(&std::free)> codes(xcb_key_symbols_get_keycode(symbols.get(), keysym),
                                                               &std::free);
    if (!codes || *codes.get() == XCB_NO_SYMBOL)
        return false;
    // One keysym can sit on several physical keys; each of them is grabbed. The list ends with
    // XCB_NO_SYMBOL.
    for (const xcb_keycode_t* k = codes.get(); *k != XCB_NO_SYMBOL; ++k)
        keycodes_.push_back(*k);

    const auto mods = combination.keyboardModifiers();
    modifiers_ = 0;
    if (mods & Qt::ControlModifier)
        modifiers_ |= XCB_MOD_MASK_CONTROL;
    if (mods & Qt::AltModifier)
        modifiers_ |= XCB_MOD_MASK_1;
    if (mods & Qt::ShiftModifier)
        modifiers_ |= XCB_MOD_MASK_SHIFT;
    if (mods & Qt::MetaModifier)
        modifiers_ |= XCB_MOD_MASK_4;
    // Without an answer from the modifier map Num Lock is taken to be Mod2; a missing Scroll Lock
    // just adds no bit.
    uint16_t numLock = maskOf(connection_, symbols.get(), XK_Num_Lock);
    if (!numLock)
        numLock = XCB_MOD_MASK_2;
    const uint16_t scrollLock = maskOf(connection_, symbols.get(), XK_Scroll_Lock);
    // A modifier the combination itself asks for must not be ignored: the filter would strip it
    // from the event and the comparison with `modifiers_` could never succeed.
    ignored_ = uint16_t(XCB_MOD_MASK_LOCK | numLock | scrollLock) & uint16_t(~modifiers_);

    // Every subset of the lock modifiers, so the shortcut works with Caps or Num Lock on.
    std::vector<uint16_t> variants;
    // Subtracting one and masking steps down through the subsets. With Caps 0x02 and Num Lock
    // 0x10, `ignored_` is 0x12 and the loop yields 0x12, 0x10, 0x02 and 0; the test for 0 comes
    // after the push so that the plain combination is included.
    for (uint16_t subset = ignored_;; subset = uint16_t((subset - 1) & ignored_)) {
        variants.push_back(uint16_t(modifiers_ | subset));
        if (subset == 0)
            break;
    }
    bool refused = false;
    for (xcb_keycode_t key : keycodes_) {
        for (uint16_t m : variants) {
            xcb_void_cookie_t cookie =
                xcb_grab_key_checked(connection_, 1, root_, m, key, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
            // The check waits for the server's answer to this one grab, so a refusal is known
            // before `grab` returns.
            if (xcb_generic_error_t* error = xcb_request_check(connection_, cookie)) {
                refused = true;
                std::free(error);
            }
        }
    }
    // One refused variant fails the whole shortcut, since it would otherwise work or not depending
    // on the lock keys; the variants already granted are given back.
    if (refused) {
        release();
        return false;
    }
    action_ = std::move(action);
    combination_ = combination;
    qGuiApp->installNativeEventFilter(this);
    installed_ = true;
    return true;
}

void GlobalShortcut::release()
{
    if (installed_ && qGuiApp)
        qGuiApp->removeNativeEventFilter(this);
    installed_ = false;
    if (connection_) {
        for (xcb_keycode_t key : keycodes_)
            xcb_ungrab_key(connection_, key, root_, XCB_MOD_MASK_ANY);
        // Ungrab requests sit in xcb's output buffer until it is flushed.
        xcb_flush(connection_);
    }
    keycodes_.clear();
    connection_ = nullptr;
    action_ = nullptr;
}

bool GlobalShortcut::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t" || !action_)
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    // The top bit of the response type marks events made with SendEvent and is not part of the
    // event code.
    if ((event->response_type & 0x7f) != XCB_KEY_PRESS)
        return false;
    auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
    if (press->root != root_ || press->event != root_)
        return false;
    // 0xff keeps the eight modifier bits and drops the pointer-button bits above them. Ctrl+Alt
    // with Num Lock on arrives as 0x1c; without the ignored 0x12 it is 0x0c, equal to
    // `modifiers_`.
    const uint16_t state = press->state & uint16_t(~ignored_) & 0xff;
    for (xcb_keycode_t key : keycodes_) {
        if (press->detail == key && state == modifiers_) {
            action_();
            return true;
        }
    }
    return false;
}

} // namespace host
