// Ending this user's processes of one name, as killall does, without a child process to wait on.
#pragma once

#include <functional>
#include <string>

#include <sys/types.h>

#include "native/model/result.h"

namespace tabulo {

struct SignalsSent {
    bool signalled = false; // at least one process took the signal
    bool refused = false; // at least one still runs and may not be signalled
};

using SendSignal = std::function<int(pid_t pid, int signal)>; // kill(2): 0, or -1 with errno set

// SIGTERM to every process but this one whose kernel name (comm, as killall matches a short name)
// is `name` and whose real user is `user`: another user's process of that name is never this
// program's to end, even when it runs as root. The error is that `processes` (the /proc table)
// could not be read.
Result<SignalsSent> terminateProcessesNamed(const std::string& name, uid_t user, const std::string& processes = "/proc",
                                            SendSignal send = {});

} // namespace tabulo
