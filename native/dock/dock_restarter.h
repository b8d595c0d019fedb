// Restarting the Dock so that it reads its preferences again.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>
#include <unistd.h>

#include "native/model/result.h"

namespace tabulo::dock {

class DockRestarter {
public:
    virtual ~DockRestarter() = default;
    // The restart's exit status as "killall Dock" would give it, or the reason it could not run.
    virtual Result<int> restart() = 0;
};

// What "killall Dock" run by this user does, done in-process so the caller waits on no child:
// every process named "Dock" whose real user is this user gets SIGTERM (another user's Dock reads
// another user's settings, and is never this program's to end, even when it runs as root). 0 when
// one was signalled or none runs (the next Dock reads the new values), 1 when every one refused.
class SignalRestarter final : public DockRestarter {
public:
    using Send = std::function<int(pid_t pid, int signal)>; // kill(2): 0, or -1 with errno set
    explicit SignalRestarter(std::string processes = "/proc", Send send = {}, uid_t user = ::getuid());
    Result<int> restart() override;

private:
    std::string processes_;
    Send send_;
    uid_t user_;
};

std::unique_ptr<DockRestarter> systemDockRestarter();

} // namespace tabulo::dock
