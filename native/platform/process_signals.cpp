// SIGTERM to the processes of one name and user, found in the process table.
#include "native/platform/process_signals.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include "base/i18n.h"

namespace tabulo {

namespace {

// Finds processes by walking the numeric entries of a process table directory, keeps those whose
// comm equals the name and whose real user matches, and sends each SIGTERM. Both files are read
// afresh per entry, and one that cannot be read counts as no match, since processes may end during
// the walk. The outcome is two independent flags, not a count.
bool named(const std::string& processes, const char* pid, const std::string& name)
{
    const std::string path = processes + "/" + pid + "/comm";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The kernel cuts an ordinary process's comm to 15 bytes plus a newline, so this is ample; a
    // longer name given by the caller matches nothing there.
    char text[32] = {};
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0)
        return false;
    std::string comm(text, static_cast<size_t>(n));
    if (!comm.empty() && comm.back() == '\n')
        comm.pop_back();
    return comm == name;
}

// The real user of the process, from the "Uid:" line of its status; false when unreadable.
bool realUser(const std::string& processes, const char* pid, uid_t& user)
{
    const std::string path = processes + "/" + pid + "/status";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Zero-filled and read one byte short, so the text stays terminated for strstr.
    char text[4096] = {};
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0)
        return false;
    // The newline ties the match to the start of a line. From "Uid:\t1000\t1001" strtoul skips the
    // tab and stops at the next one, giving 1000, the real user.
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

Result<SignalsSent> terminateProcessesNamed(const std::string& name, uid_t user, const std::string& processes,
                                            SendSignal send)
{
    if (!send)
        send = [](pid_t pid, int signal) { return ::kill(pid, signal); };
    DIR* table = ::opendir(processes.c_str());
    if (!table) {
        // Saved at once, because building the message may overwrite errno.
        const int error = errno;
        return fail(error,
                    std::string(base::translated(QT_TRANSLATE_NOOP("Tolvane", "无法读取进程列表：")))
                        + std::strerror(error));
    }
    const pid_t self = ::getpid();
    SignalsSent sent;
    while (dirent* entry = ::readdir(table)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        // Takes only names that are a positive number throughout: "self" parses to 0 and "12a"
        // leaves a rest.
        if (pid <= 0 || *end != '\0' || pid == self || !named(processes, entry->d_name, name))
            continue;
        uid_t owner = 0;
        if (!realUser(processes, entry->d_name, owner) || owner != user)
            continue;
        // A replacement for kill must keep its contract: 0 on success, otherwise errno set.
        if (send(static_cast<pid_t>(pid), SIGTERM) == 0)
            sent.signalled = true;
        else if (errno != ESRCH) // one that ended meanwhile is no refusal
            sent.refused = true;
    }
    ::closedir(table);
    return sent;
}

} // namespace tabulo
