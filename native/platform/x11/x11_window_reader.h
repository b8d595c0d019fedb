// One reading of the X11 server: the client windows with their processes, the active one, the desktop.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tabulo {

// One client window as read from the server.
struct ClientWindow {
    uint32_t window = 0;
    int32_t pid = 0; // 0 when the window could not be attributed
    std::string wmInstance;
    std::string wmClass;
    bool normal = false;
    bool hidden = false;
};

struct WindowReading {
    std::vector<ClientWindow> windows; // shown client windows, bottom to top
    int32_t activeProcess = 0;         // 0 when none is known
    uint32_t desktop = 0;
    // Events that arrived with the replies, already taken off the socket: another reading is due.
    bool changedMeanwhile = false;
};

class X11WindowReader {
public:
    // `display` null means $DISPLAY; without a display every reading is empty.
    explicit X11WindowReader(const char* display = nullptr);
    ~X11WindowReader();
    X11WindowReader(const X11WindowReader&) = delete;
    X11WindowReader& operator=(const X11WindowReader&) = delete;

    bool connected() const;
    // The socket to watch for events; -1 without a display.
    int fileDescriptor() const;

    enum class Events { None, Relevant, Lost };
    // Takes every waiting event off the socket; Relevant when one may change a reading, Lost
    // when the server has gone.
    Events drain();
    WindowReading read();
    // Asks the window manager (or, without one, the server) to bring `window` forward.
    void activate(uint32_t window);

private:
    struct X;
    std::vector<uint32_t> clients();
    std::vector<ClientWindow> describe(const std::vector<uint32_t>& list);
    int32_t activeProcess(const std::vector<ClientWindow>& windows);
    uint32_t currentDesktop();
    bool eventsArrived();

    std::unique_ptr<X> x_;
};

} // namespace tabulo
