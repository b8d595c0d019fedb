// The Dock restart as a spawned "/usr/bin/killall Dock".
#include "native/dock/dock_restarter.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace tabulo::dock {

namespace {

constexpr const char* killallPath = "/usr/bin/killall";

std::string launchFailure(int error)
{
    return std::string("无法启动 ") + killallPath + "：" + std::strerror(error);
}

// Any process named "Dock", whoever runs it: one we may not signal makes killall's failure real.
bool dockProcessRuns()
{
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return true; // cannot tell, so killall's own verdict stands
    bool found = false;
    while (dirent* entry = ::readdir(proc)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        std::ifstream comm(std::string("/proc/") + entry->d_name + "/comm");
        std::string name;
        if (std::getline(comm, name) && name == "Dock") {
            found = true;
            break;
        }
    }
    ::closedir(proc);
    return found;
}

} // namespace

Result<int> KillallRestarter::restart()
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // killall's "no process found" chatter must not reach the host's standard error.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    char arg0[] = "killall";
    char arg1[] = "Dock";
    char* argv[] = {arg0, arg1, nullptr};
    pid_t pid = 0;
    int error = posix_spawn(&pid, killallPath, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return fail(error, launchFailure(error));

    int status = 0;
    for (;;) {
        if (::waitpid(pid, &status, 0) == pid)
            break;
        if (errno != EINTR)
            return fail(errno, launchFailure(errno));
    }
    // With no Dock running nothing has read the old values, and the next Dock reads the new ones.
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0 && !dockProcessRuns())
        return 0;
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

std::unique_ptr<DockRestarter> systemDockRestarter()
{
    return std::make_unique<KillallRestarter>();
}

} // namespace tabulo::dock
