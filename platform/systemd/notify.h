#ifndef SYSTEMD_NOTIFY_H
#define SYSTEMD_NOTIFY_H

#include <chrono>
#include <optional>
#include <string>

namespace systemd {

/// Sends one state text ("READY=1", "STOPPING=1", "WATCHDOG=1") to the service
/// manager over the datagram socket named by NOTIFY_SOCKET (a path, or an
/// abstract name starting with "@"). False when the variable is unset or empty
/// or the text could not be sent; then nothing else happens.
bool Notify(const std::string& state);

/// The watchdog interval the service manager expects, from WATCHDOG_USEC, when
/// it is meant for this process (WATCHDOG_PID unset or equal to our pid).
std::optional<std::chrono::microseconds> WatchdogInterval();

}  // namespace systemd

#endif  // SYSTEMD_NOTIFY_H
