/*
 * Offers the diagnostic services through a Pimpl that exists only between Start and Stop. The
 * Pimpl holds three routine skeletons and six data-identifier skeletons, with the routines on
 * instance "1", plus one monitor per row of the DTC table. DiagnoseService holds its mutex for
 * every public call, so starting, stopping and reporting never overlap. Start builds the Pimpl in
 * a local variable and publishes it only after every offer has been tried. Stop destroys the
 * Pimpl, and the member destructors then withdraw the offers.
 */
#include "Adapter/diag/diagnose_service.h"

#include "Adapter/diag/answering_service.h"
#include "Adapter/diag/data_identifiers.h"
#include "Adapter/diag/internal/monitor_skeleton.h"
#include "Adapter/diag/mapping.h"
#include "Adapter/diag/routines.h"
#include "ara/log/logging.h"
#include "com/runtime/binding_types.h"
#include "com/runtime/instance_id.h"
#include "logger.h"

#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace adapter {
namespace diag {

namespace {

using plom::log::Logger;
using plom::log::LogLevel;

// Line number of the report message, fixed so that it stays the same
// whatever this file looks like.
constexpr unsigned long kSetPassedLine = 139;

constexpr auto kProcessingMode = ac::com::cpp_binding::Method_call_processing_mode::kEvent;

// A std::exception from OfferService is logged as a platform failure and swallowed, so one failed
// offer never keeps the later ones from being tried.
template <typename Service>
void OfferLogged(Service& service) noexcept {
    try {
        ara::log::LogInfo() << service.LogName() << " OfferService()";
        service.OfferService();
    } catch (const std::exception& e) {
        plom::diag::LogPlatformFailure(service.LogName(), "OfferService()", e.what());
    }
}

}  // namespace

class DiagnoseService::Pimpl {
public:
    // Only the profiles routine gets the reset callback; the statistics and timers routines are
    // given no work to run.
    explicit Pimpl(const std::function<bool()>& reset_charging_management)
        : m_reset_charging_profiles(eb::com::runtime::Instance_id("1"), kProcessingMode, reset_charging_management),
          m_reset_charging_statistics(eb::com::runtime::Instance_id("1"), kProcessingMode),
          m_reset_charging_timers(eb::com::runtime::Instance_id("1"), kProcessingMode) {}

    void Start() noexcept {
        OfferLogged(m_reset_charging_profiles);
        OfferLogged(m_reset_charging_statistics);
        OfferLogged(m_reset_charging_timers);
        OfferLogged(m_someip_error_value_received);
        OfferLogged(m_someip_implausible);
        OfferLogged(m_someip_not_available);
        OfferLogged(m_naro_implausible);
        OfferLogged(m_naro_not_available);
        OfferLogged(m_naro_incorrect_encoding);
        // The map iterates by name, not by table order, so the first monitor is
        // "TOSK_charging_power_progress_deletion_failure" with instance id "8516646".
        for (const auto& row : Mapping::DefaultMapping()) {
            const std::string& instance = row.second.dec_code;
            // A MonitorSkeleton offers itself in its constructor. When that throws, nothing is
            // pushed, so m_monitors holds only the monitors that were built.
            try {
                m_monitors.push_back(
                    std::make_unique<internal::MonitorSkeleton>(eb::com::runtime::Instance_id(instance)));
            } catch (const std::exception& e) {
                plom::diag::LogPlatformFailure(instance, "MonitorSkeleton OfferService()", e.what());
            }
        }
    }

    void SetAllDtcsPassed() noexcept {
        for (const auto& monitor : m_monitors) {
            try {
                // The logger is asked with the fixed kSetPassedLine, and the message is built only
                // when the logger admits that level and place.
                if (Logger::Instance().Admits(LogLevel::kInfo, __FILE__, kSetPassedLine, "SetAllDtcsPassed")) {
                    Logger::Instance().Log(LogLevel::kInfo)
                        << Logger::LogPrefix(LogLevel::kInfo, __FILE__, kSetPassedLine, "SetAllDtcsPassed")
                        << "## Set Monitor [" << monitor->InstanceId() << "] passed. ##";
                }
            } catch (const std::exception&) {
                // Out of memory while logging: the report still goes out.
            }
            // The result is ignored because a failed send is already logged inside SetPassed, and
            // the loop goes on to the next monitor.
            monitor->SetPassed();
        }
    }

private:
    // Destroyed last, after every service, first created first.
    std::vector<std::unique_ptr<internal::MonitorSkeleton>> m_monitors;
    plom::diag::routineservice_toskresetchargingprofiles_skel_impl m_reset_charging_profiles;
    plom::diag::routineservice_toskresetchargingstatistics_skel_impl m_reset_charging_statistics;
    plom::diag::routineservice_toskresetchargingtimers_skel_impl m_reset_charging_timers;
    plom::diag::dataidentifier_tosksomeipdatabusserviceerrorvaluereceived_skel_impl m_someip_error_value_received;
    plom::diag::dataidentifier_tosksomeipdatabusserviceimplausible_skel_impl m_someip_implausible;
    plom::diag::dataidentifier_tosksomeipdatabusservicenotavailable_skel_impl m_someip_not_available;
    plom::diag::dataidentifier_tosknarohttpdatabusserviceimplausible_skel_impl m_naro_implausible;
    plom::diag::dataidentifier_tosknarohttpdatabusservicenotavailable_skel_impl m_naro_not_available;
    plom::diag::dataidentifier_tosknarohttpdatabusserviceserviceinccorectmissingencoding_skel_impl
        m_naro_incorrect_encoding;
};

DiagnoseService::DiagnoseService(std::function<bool()> reset_charging_management)
    : m_reset_charging_management(std::move(reset_charging_management)) {}

DiagnoseService::~DiagnoseService() {
    // Withdraws everything still offered before the callback and the mutex are destroyed.
    Stop();
}

void DiagnoseService::Start() noexcept {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Already started: returns without building a second set of services.
    if (m_pimpl) {
        return;
    }
    try {
        auto pimpl = std::make_unique<Pimpl>(m_reset_charging_management);
        pimpl->Start();
        // Reached only when neither construction nor Pimpl::Start threw. Otherwise the local Pimpl
        // is destroyed, m_pimpl stays empty and a later Start tries again.
        m_pimpl = std::move(pimpl);
    } catch (const std::exception& e) {
        plom::diag::LogPlatformFailure("DiagnoseService", "Start()", e.what());
    }
}

void DiagnoseService::Stop() noexcept {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Destroying the Pimpl withdraws every offer. On a stopped service, resetting the empty
    // pointer does nothing.
    m_pimpl.reset();
}

void DiagnoseService::SetAllDtcsPassed() noexcept {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_pimpl) {
        m_pimpl->SetAllDtcsPassed();
    }
}

}  // namespace diag
}  // namespace adapter
