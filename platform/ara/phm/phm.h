#ifndef ARA_PHM_PHM_H
#define ARA_PHM_PHM_H

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace ara {
namespace phm {

/// The process's link to platform health management.
class Phm_client {
public:
    explicit Phm_client(std::string application_id) : m_application_id(std::move(application_id)) {}
    const std::string& ApplicationId() const noexcept { return m_application_id; }

private:
    std::string m_application_id;
};

/// Called with the application id and both values of every checkpoint; tests
/// install one to see what the process reports.
using CheckpointObserver = std::function<void(const std::string&, std::uint16_t, std::uint16_t)>;
void SetCheckpointObserver(CheckpointObserver observer);

/// Receives the application's checkpoints. Under systemd with a watchdog
/// (WATCHDOG_USEC set for this process) every checkpoint feeds it
/// ("WATCHDOG=1"), so a process that stops reporting is restarted.
class SupervisionEntity {
public:
    explicit SupervisionEntity(const Phm_client& client);
    SupervisionEntity(const SupervisionEntity&) = delete;
    SupervisionEntity& operator=(const SupervisionEntity&) = delete;

    void CheckpointReached(std::uint16_t supervision_id, std::uint16_t checkpoint_id);

    unsigned long CheckpointCount() const;

private:
    std::string m_application_id;
    bool m_feeds_watchdog;
    mutable std::mutex m_mutex;
    unsigned long m_count{0};
};

enum class GlobalSupervisionStatus : std::uint8_t {
    kDeactivated = 0,
    kOk = 1,
    kFailed = 2,
    kExpired = 3,
    kStopped = 4
};

/// The application's view of health management's verdict.
class HealthChannel {
public:
    explicit HealthChannel(const Phm_client& client) : m_application_id(client.ApplicationId()) {}

    /// kOk once the application has reported a checkpoint, kDeactivated before
    /// and for any other application id.
    GlobalSupervisionStatus GetGlobalSupervisionStatus(const std::string& application_id) const;

private:
    std::string m_application_id;
};

}  // namespace phm
}  // namespace ara

#endif  // ARA_PHM_PHM_H
