/*
 * Counts checkpoints per entity and per application id, hands each one to the process-wide
 * observer, and feeds the systemd watchdog when the entity found a watchdog interval at
 * construction. The observer and the per-application counts share g_mutex, which HealthChannel
 * also takes, so it answers kOk once any entity of its id has reported.
 */
#include "ara/phm/phm.h"

#include "systemd/notify.h"

#include <map>
#include <utility>

namespace ara {
namespace phm {

namespace {

std::mutex g_mutex;
CheckpointObserver g_observer;
// Applications that have reported at least one checkpoint.
std::map<std::string, unsigned long> g_checkpoints;

}  // namespace

void SetCheckpointObserver(CheckpointObserver observer) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_observer = std::move(observer);
}

SupervisionEntity::SupervisionEntity(const Phm_client& client)
    : m_application_id(client.ApplicationId()), m_feeds_watchdog(systemd::WatchdogInterval().has_value()) {}

void SupervisionEntity::CheckpointReached(std::uint16_t supervision_id, std::uint16_t checkpoint_id) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_count;
    }
    // The observer is copied under the lock and called after the lock is released, so an observer
    // that reports a checkpoint or installs another observer does not block on g_mutex.
    CheckpointObserver observer;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        ++g_checkpoints[m_application_id];
        observer = g_observer;
    }
    if (observer) {
        observer(m_application_id, supervision_id, checkpoint_id);
    }
    if (m_feeds_watchdog) {
        systemd::Notify("WATCHDOG=1");
    }
}

unsigned long SupervisionEntity::CheckpointCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_count;
}

GlobalSupervisionStatus HealthChannel::GetGlobalSupervisionStatus(const std::string& application_id) const {
    if (application_id != m_application_id) {
        return GlobalSupervisionStatus::kDeactivated;
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_checkpoints.count(application_id) != 0 ? GlobalSupervisionStatus::kOk
                                                    : GlobalSupervisionStatus::kDeactivated;
}

}  // namespace phm
}  // namespace ara
