#include "Adapter/charging_model_lifecycle.h"

#include <utility>

namespace plom {

using basic_functions::ltpv::Parameter;
using Lock = std::lock_guard<std::mutex>;

ChargingModelLifecycle::Phase ChargingModelLifecycle::GetPhase() const {
    const Lock lock(m_mutex);
    return m_phase;
}

bool ChargingModelLifecycle::Seeded() const {
    const Lock lock(m_mutex);
    return m_seeded;
}

void ChargingModelLifecycle::MarkSeeded() {
    const Lock lock(m_mutex);
    m_seeded = true;
}

bool ChargingModelLifecycle::DeferUntilSeeded(const std::vector<std::uint8_t>& bytes) {
    const Lock lock(m_mutex);
    if (m_seeded) {
        return false;
    }
    m_deferred = bytes;
    return true;
}

std::optional<std::vector<std::uint8_t>> ChargingModelLifecycle::TakeDeferred() {
    const Lock lock(m_mutex);
    return std::exchange(m_deferred, std::nullopt);
}

Parameter ChargingModelLifecycle::InForce(const Parameter& current) const {
    const Lock lock(m_mutex);
    return m_taken_over ? *m_taken_over : current;
}

bool ChargingModelLifecycle::ModelOutdated(const Parameter& current) const {
    const Lock lock(m_mutex);
    return m_taken_over && *m_taken_over != current;
}

bool ChargingModelLifecycle::TakeOver(const Parameter& parameter) {
    const Lock lock(m_mutex);
    m_taken_over = parameter;
    m_requests.emplace_back(parameter);
    if (m_phase != Phase::kIdle) {
        return false;  // the job on its way, or the next one it posts, takes it
    }
    m_phase = Phase::kPosted;
    return true;
}

bool ChargingModelLifecycle::RequestReset() {
    const Lock lock(m_mutex);
    if (!m_requests.empty() || m_phase == Phase::kRebuilding || m_phase == Phase::kInstalling) {
        return false;
    }
    m_requests.emplace_back(std::nullopt);
    if (m_phase != Phase::kIdle) {
        return false;
    }
    m_phase = Phase::kPosted;
    return true;
}

ChargingModelLifecycle::Rebuild ChargingModelLifecycle::TakeRequests() {
    const Lock lock(m_mutex);
    Rebuild rebuild;
    for (const auto& request : m_requests) {
        if (request) {
            rebuild.parameter = request;
        }
    }
    m_requests.clear();
    m_phase = Phase::kRebuilding;
    return rebuild;
}

bool ChargingModelLifecycle::Rebuilt() {
    const Lock lock(m_mutex);
    m_phase = Phase::kInstalling;
    return m_requests.empty();
}

void ChargingModelLifecycle::Resuming() {
    const Lock lock(m_mutex);
    m_phase = Phase::kResuming;
}

bool ChargingModelLifecycle::Resumed() {
    const Lock lock(m_mutex);
    m_phase = m_requests.empty() ? Phase::kIdle : Phase::kPosted;
    return m_phase == Phase::kPosted;
}

void ChargingModelLifecycle::JobDropped() {
    const Lock lock(m_mutex);
    m_requests.clear();
    m_phase = Phase::kIdle;
}

bool ChargingModelLifecycle::ServicesAwaitReset() const {
    const Lock lock(m_mutex);
    return m_phase == Phase::kRebuilding || !m_requests.empty();
}

}  // namespace plom
