#include "Adapter/charging_model_lifecycle.h"

#include <algorithm>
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

void ChargingModelLifecycle::StandIn() {
    const Lock lock(m_mutex);
    m_stands_in = true;
}

bool ChargingModelLifecycle::StandsIn() const {
    const Lock lock(m_mutex);
    return m_stands_in;
}

Parameter ChargingModelLifecycle::InForce(const Parameter& current) const {
    const Lock lock(m_mutex);
    return m_in_force ? *m_in_force : current;
}

bool ChargingModelLifecycle::DiscardWaiting() const {
    return std::any_of(m_requests.begin(), m_requests.end(),
                       [](const Request& request) { return !request.keeps_model; });
}

bool ChargingModelLifecycle::Outdated(const Parameter& current) const {
    return DiscardWaiting() || (m_discarding && *m_discarding != current);
}

bool ChargingModelLifecycle::ModelOutdated(const Parameter& current) const {
    const Lock lock(m_mutex);
    return Outdated(current);
}

bool ChargingModelLifecycle::Add(Request request) {
    m_requests.push_back(std::move(request));
    if (m_phase != Phase::kIdle) {
        return false;  // the job on its way, or the next one it posts, takes it
    }
    m_phase = Phase::kPosted;
    return true;
}

bool ChargingModelLifecycle::TakeOver(const Parameter& parameter) {
    const Lock lock(m_mutex);
    m_in_force = parameter;
    const bool keeps_model = std::exchange(m_stands_in, false);
    if (!keeps_model) {
        m_discarding = parameter;
    }
    return Add(Request{parameter, keeps_model});
}

ChargingModelLifecycle::Reset ChargingModelLifecycle::RequestReset(const std::function<bool()>& forget_stored_model) {
    const Lock lock(m_mutex);
    if (!forget_stored_model()) {
        return Reset::kRefused;
    }
    m_model_owed = StoredModel::kStays;
    const bool running = m_phase == Phase::kRebuilding || m_phase == Phase::kInstalling;
    if (DiscardWaiting() || (running && !m_running_keeps_model)) {
        return Reset::kOnItsWay;
    }
    return Add(Request{}) ? Reset::kPost : Reset::kOnItsWay;
}

std::optional<bool> ChargingModelLifecycle::SaveModel(const Parameter& current, const std::function<bool()>& save) {
    const Lock lock(m_mutex);
    if (Outdated(current)) {
        return std::nullopt;
    }
    return save();
}

void ChargingModelLifecycle::Owe(StoredModel model, const std::string& reason) {
    const Lock lock(m_mutex);
    if (model == StoredModel::kKeptAside) {
        m_aside_reason = reason;
    }
    if (m_model_owed != StoredModel::kKeptAside) {
        m_model_owed = model;
    }
}

void ChargingModelLifecycle::OweDataSet(const std::vector<std::uint8_t>& bytes) {
    const Lock lock(m_mutex);
    m_data_set_owed = bytes;
}

bool ChargingModelLifecycle::Settle(const StorageSteps& steps) {
    const Lock lock(m_mutex);
    const bool model_done =
        m_model_owed == StoredModel::kStays ||
        (m_model_owed == StoredModel::kRemoved ? steps.remove_model() : steps.keep_model_aside(m_aside_reason));
    if (!model_done) {
        return false;
    }
    m_model_owed = StoredModel::kStays;
    if (m_data_set_owed && !steps.store_data_set(*m_data_set_owed)) {
        return false;
    }
    m_data_set_owed.reset();
    return true;
}

ChargingModelLifecycle::StoredModel ChargingModelLifecycle::ModelOwed() const {
    const Lock lock(m_mutex);
    return m_model_owed;
}

ChargingModelLifecycle::Rebuild ChargingModelLifecycle::TakeRequests() {
    const Lock lock(m_mutex);
    Rebuild rebuild;
    rebuild.keeps_model = !m_requests.empty() && !DiscardWaiting();
    for (const auto& request : m_requests) {
        if (request.parameter) {
            rebuild.parameter = request.parameter;
        }
    }
    m_requests.clear();
    m_running_keeps_model = rebuild.keeps_model;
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
