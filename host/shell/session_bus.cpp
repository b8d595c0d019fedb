// A bounded check of the session bus: the whole connection a client makes, up to the answer to Hello.
#include "host/shell/session_bus.h"
#include "base/i18n.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "host/log.h"

namespace host {

namespace {

using Clock = std::chrono::steady_clock;

// The value of `key` in one "transport:key=value,…" entry, %XX escapes decoded.
std::string addressValue(const std::string& entry, const std::string& key)
{
    const auto colon = entry.find(':');
    if (colon == std::string::npos)
        return {};
    size_t at = colon + 1;
    while (at < entry.size()) {
        size_t end = entry.find(',', at);
        if (end == std::string::npos)
            end = entry.size();
        const std::string pair = entry.substr(at, end - at);
        if (pair.starts_with(key + "=")) {
            std::string raw = pair.substr(key.size() + 1), value;
            for (size_t i = 0; i < raw.size(); ++i) {
                if (raw[i] == '%' && i + 2 < raw.size()) {
                    value += char(std::strtol(raw.substr(i + 1, 2).c_str(), nullptr, 16));
                    i += 2;
                } else {
                    value += raw[i];
                }
            }
            return value;
        }
        at = end + 1;
    }
    return {};
}

// The bus's Hello call, marshalled little-endian: no body, serial 1, and the header fields
// path, interface, member and destination.
std::string helloMessage()
{
    std::string m {'l', 1, 0, 1};
    const auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            m += char((v >> (8 * i)) & 0xFF);
    };
    const auto align = [&](size_t n) {
        while (m.size() % n)
            m += '\0';
    };
    u32(0); // body length
    u32(1); // serial
    u32(0); // header fields' length, set below
    const size_t fieldsStart = m.size();
    const struct {
        char code;
        char type;
        const char* value;
    } fields[] = {{1, 'o', "/org/freedesktop/DBus"},
                  {2, 's', "org.freedesktop.DBus"},
                  {3, 's', "Hello"},
                  {6, 's', "org.freedesktop.DBus"}};
    for (const auto& f : fields) {
        align(8);
        m += f.code;
        m += '\1';
        m += f.type;
        m += '\0';
        align(4);
        u32(uint32_t(std::strlen(f.value)));
        m += f.value;
        m += '\0';
    }
    const uint32_t fieldsLength = uint32_t(m.size() - fieldsStart);
    for (int i = 0; i < 4; ++i)
        m[12 + i] = char((fieldsLength >> (8 * i)) & 0xFF);
    align(8);
    return m;
}

// One Unix-socket entry: true when the server authenticates us and answers Hello in time.
// libdbus does the same steps on the first connection, with a 25-second wait for Hello.
bool unixEntryAnswers(const std::string& entry, Clock::time_point deadline)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    socklen_t length = 0;
    const std::string path = addressValue(entry, "path"), abstract = addressValue(entry, "abstract");
    if (!path.empty() && path.size() < sizeof address.sun_path) {
        std::memcpy(address.sun_path, path.data(), path.size());
        length = socklen_t(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    } else if (!abstract.empty() && abstract.size() + 1 < sizeof address.sun_path) {
        std::memcpy(address.sun_path + 1, abstract.data(), abstract.size());
        length = socklen_t(offsetof(sockaddr_un, sun_path) + abstract.size() + 1);
    } else {
        return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    auto wait = [&](short events) {
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return false;
            pollfd p {fd, events, 0};
            const int n = ::poll(&p, 1, int(left));
            if (n > 0)
                return true;
            if (n < 0 && errno != EINTR)
                return false;
        }
    };
    bool ok = false;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0
        || ((errno == EINPROGRESS || errno == EAGAIN) && wait(POLLOUT))) {
        std::string uid = std::to_string(::geteuid()), hex;
        for (unsigned char c : uid) {
            static const char digits[] = "0123456789abcdef";
            hex += digits[c >> 4];
            hex += digits[c & 15];
        }
        const auto send = [&](const std::string& text) {
            return ::send(fd, text.data(), text.size(), MSG_NOSIGNAL) == ssize_t(text.size());
        };
        // Reads until `enough` says the reply is whole, the deadline passes or the peer closes.
        std::string reply;
        const auto receive = [&](const std::function<bool()>& enough) {
            reply.clear();
            while (!enough() && reply.size() < 4096 && wait(POLLIN)) {
                char chunk[256];
                const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
                if (n <= 0 && !(n < 0 && (errno == EINTR || errno == EAGAIN)))
                    break;
                if (n > 0)
                    reply.append(chunk, size_t(n));
            }
            return enough();
        };
        const auto line = [&] { return reply.find("\r\n") != std::string::npos; };
        // The first message is Hello's answer: a method return (2) or an error (3). Either
        // means the bus serves; a bus that refuses our name is not ours to judge.
        const auto header = [&] { return reply.size() >= 16; };
        ok = send(std::string(1, '\0') + "AUTH EXTERNAL " + hex + "\r\n") && receive(line) && reply.starts_with("OK ")
            && send("NEGOTIATE_UNIX_FD\r\n") && receive(line) && send("BEGIN\r\n") && send(helloMessage())
            && receive(header) && (reply[0] == 'l' || reply[0] == 'B') && (reply[1] == 2 || reply[1] == 3);
    }
    ::close(fd);
    return ok;
}

struct Check {
    std::promise<bool> answered;
    std::shared_future<bool> result = answered.get_future().share();
    Clock::time_point started = Clock::now();
    bool none = false;
};

Check* check = nullptr;

} // namespace

bool sessionBusAnswers(const std::string& address, std::chrono::milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    size_t at = 0;
    while (at <= address.size()) {
        size_t end = address.find(';', at);
        if (end == std::string::npos)
            end = address.size();
        const std::string entry = address.substr(at, end - at);
        if (entry.starts_with("unix:")) {
            if (unixEntryAnswers(entry, deadline))
                return true;
        } else if (!entry.empty()) {
            // Other transports are rare on a desktop and not ours to judge.
            return true;
        }
        at = end + 1;
    }
    return false;
}

void startSessionBusCheck()
{
    if (check)
        return;
    check = new Check;
    std::string address;
    if (const char* given = std::getenv("DBUS_SESSION_BUS_ADDRESS"); given && *given) {
        address = given;
    } else if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
        const std::string socket = std::string(runtime) + "/bus";
        if (::access(socket.c_str(), F_OK) == 0)
            address = "unix:path=" + socket;
    }
    if (address.empty()) {
        check->none = true;
        check->answered.set_value(false);
        return;
    }
    // The thread may outlive the wait; it owns nothing but its promise.
    std::thread([state = check, address] {
        state->answered.set_value(sessionBusAnswers(address, std::chrono::seconds(5)));
    }).detach();
}

SessionBusState settleSessionBus(std::chrono::milliseconds budget)
{
    if (!check)
        startSessionBusCheck();
    const bool answered =
        check->result.wait_until(check->started + budget) == std::future_status::ready && check->result.get();
    if (answered)
        return SessionBusState::answered;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", noSessionBusAddress, 1);
    if (check->none)
        return SessionBusState::none;
    logError(base::translated(QT_TRANSLATE_NOOP(
        "Tolvane", "会话总线没有应答，本次运行不使用会话总线（托盘图标、全局菜单与无障碍功能不可用）")));
    return SessionBusState::silent;
}

} // namespace host
