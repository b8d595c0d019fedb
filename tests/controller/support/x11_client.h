// A client of the test display, with the few requests the X11 tests make.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <xcb/xcb.h>

namespace tabulo::testing {

// Opens its own connection to the server that DISPLAY names and closes it on destruction, which by
// X11's default also destroys the windows it made. xcb may still hold the window and property
// requests in its buffer, so a test calls sync() before it looks for their effect from elsewhere.
class Client {
public:
    Client()
        : c(xcb_connect(nullptr, &screen))
    {
        root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    }
    ~Client() { xcb_disconnect(c); }

    xcb_atom_t atom(const std::string& name)
    {
        // The 0 is only_if_exists: a name new to the server is created, so 0 comes back only
        // without a reply.
        auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, name.size(), name.data()), nullptr);
        const xcb_atom_t a = r ? r->atom : 0;
        free(r);
        return a;
    }
    xcb_window_t window(xcb_window_t parent, int16_t x, int16_t y, uint16_t w, uint16_t h, uint32_t events = 0)
    {
        const xcb_window_t id = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, id, parent, x, y, w, h, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        return id;
    }
    void cardinals(xcb_window_t w, const std::string& property, std::vector<uint32_t> values)
    {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom(property), XCB_ATOM_CARDINAL, 32, values.size(),
                            values.data());
    }
    // Every request so far has reached the server.
    void sync() { free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

    // Declared before `c` so that its 0 is set before xcb_connect writes the screen number here.
    int screen = 0;
    xcb_connection_t* c;
    xcb_window_t root;
};

} // namespace tabulo::testing
