// The Dock restart: SIGTERM to each process named "Dock", found in the process table.
#include "native/dock/dock_restarter.h"
#include "base/i18n.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace tabulo::dock {

namespace {

constexpr const char* dockName = "Dock";

// killall matches a short name against the kernel's process name (comm).
bool namedDock(const std::string& processes, const char* pid)
{
    const std::string path = processes + "/" + pid + "/comm";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char name[32] = {};
    const ssize_t n = ::read(fd, name, sizeof name - 1);
    ::close(fd);
    if (n <= 0)
        return false;
    std::string comm(name, static_cast<size_t>(n));
    if (!comm.empty() && comm.back() == '\n')
        comm.pop_back();
    return comm == dockName;
}

// The real user of the process, from the "Uid:" line of its status; false when unreadable.
bool realUser(const std::string& processes, const char* pid, uid_t& user)
{
    const std::string path = processes + "/" + pid + "/status";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char text[4096] = {};
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0)
        return false;
    const char* line = std::strstr(text, "\nUid:");
    if (!line)
        return false;
    char* end = nullptr;
    const unsigned long value = std::strtoul(line + 5, &end, 10);
    if (end == line + 5)
        return false;
    user = static_cast<uid_t>(value);
    return true;
}

} // namespace

SignalRestarter::SignalRestarter(std::string processes, Send send, uid_t user)
    : processes_(std::move(processes)), send_(send ? std::move(send) : Send([](pid_t pid, int signal) { return ::kill(pid, signal); })),
      user_(user)
{
}

Result<int> SignalRestarter::restart()
{
    DIR* table = ::opendir(processes_.c_str());
    if (!table) {
        const int error = errno;
        return fail(error, std::string(base::translated(QT_TRANSLATE_NOOP("Tolvane", "无法读取进程列表："))) + std::strerror(error));
    }
    const pid_t self = ::getpid();
    bool running = false;
    bool signalled = false;
    while (dirent* entry = ::readdir(table)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0' || pid == self || !namedDock(processes_, entry->d_name))
            continue;
        uid_t owner = 0;
        if (!realUser(processes_, entry->d_name, owner) || owner != user_)
            continue;
        if (send_(static_cast<pid_t>(pid), SIGTERM) == 0) {
            running = signalled = true;
        } else if (errno != ESRCH) {
            // One we may not signal keeps showing the old values: that failure is real.
            running = true;
        }
    }
    ::closedir(table);
    return running && !signalled ? 1 : 0;
}

std::unique_ptr<DockRestarter> systemDockRestarter() { return std::make_unique<SignalRestarter>(); }

} // namespace tabulo::dock
