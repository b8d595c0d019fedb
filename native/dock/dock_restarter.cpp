// The Dock restart: the processes named "Dock" are ended through the platform's process signals.
#include "native/dock/dock_restarter.h"

#include "native/platform/process_signals.h"

namespace tabulo::dock {

SignalRestarter::SignalRestarter(std::string processes, Send send, uid_t user)
    : processes_(std::move(processes))
    , send_(std::move(send))
    , user_(user)
{
}

Result<int> SignalRestarter::restart()
{
    auto sent = terminateProcessesNamed("Dock", user_, processes_, send_);
    if (!sent)
        return std::unexpected(sent.error());
    // One we may not signal keeps showing the old values: that failure is real.
    return sent->refused && !sent->signalled ? 1 : 0;
}

std::unique_ptr<DockRestarter> systemDockRestarter() { return std::make_unique<SignalRestarter>(); }

} // namespace tabulo::dock
