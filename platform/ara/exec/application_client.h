#ifndef ARA_EXEC_APPLICATION_CLIENT_H
#define ARA_EXEC_APPLICATION_CLIENT_H

#include <cstdint>
#include <mutex>
#include <vector>

namespace ara {
namespace exec {

enum class ApplicationState : std::uint8_t { kRunning = 0, kTerminating = 1 };

/// The process's link to execution management. Reports are kept in order; under
/// systemd (NOTIFY_SOCKET set) running is sent as "READY=1" and terminating as
/// "STOPPING=1".
class ApplicationClient {
public:
    ApplicationClient() = default;
    ApplicationClient(const ApplicationClient&) = delete;
    ApplicationClient& operator=(const ApplicationClient&) = delete;

    void ReportApplicationState(ApplicationState state);

    /// Every state reported so far, oldest first.
    std::vector<ApplicationState> ReportedStates() const;

private:
    mutable std::mutex m_mutex;
    std::vector<ApplicationState> m_reported;
};

}  // namespace exec
}  // namespace ara

#endif  // ARA_EXEC_APPLICATION_CLIENT_H
