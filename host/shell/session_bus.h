// The session bus, checked before anything in the process uses it. Qt's accessibility bridge
// connects to it while the first window is built, on the main thread and with no usable time
// limit: a bus that accepts and never answers would hold the program there for good. With no
// bus address at all libdbus would start a bus daemon of its own that outlives the program.
#pragma once

#include <chrono>
#include <string>

namespace host {

enum class SessionBusState { answered, none, silent };

// Whether a server at `address` (D-Bus address syntax; Unix sockets are checked, other
// transports are taken as they are) completes the whole connection within `limit`: the
// authentication handshake, and the answer to Hello that a client waits for next.
bool sessionBusAnswers(const std::string& address, std::chrono::milliseconds limit);

// Starts the check on a thread of its own. Call first thing in main, before other threads run:
// it reads DBUS_SESSION_BUS_ADDRESS (or the runtime folder's "bus" socket, which libdbus uses
// when the variable is unset).
void startSessionBusCheck();

// Waits for the check until `budget` after it started. A bus that has not answered by then, or
// no bus at all, is replaced by an address that fails at once, so nothing waits on the bus and
// no daemon is started; the features that use the bus are then off for this run.
SessionBusState settleSessionBus(std::chrono::milliseconds budget);

// The address that fails at once.
inline constexpr const char* noSessionBusAddress = "unix:path=/dev/null/no-session-bus";

} // namespace host
