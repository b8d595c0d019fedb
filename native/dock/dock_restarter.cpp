// The Dock restart as a spawned "/usr/bin/killall Dock".
#include "native/dock/dock_restarter.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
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
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

std::unique_ptr<DockRestarter> systemDockRestarter()
{
    return std::make_unique<KillallRestarter>();
}

} // namespace tabulo::dock
