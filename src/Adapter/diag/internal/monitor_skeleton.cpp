/*
 * Wraps one platform diagnostic monitor whose offer lasts as long as the object: the constructor
 * logs and offers, and the destructor stops the offer. InitMonitor answers with a future that is
 * already ready, whatever the reason. SetPassed and SetFailed both go through Send, which fires
 * the MonitorAction event. Send turns a platform exception into a logged failure and a false
 * result.
 */
#include "Adapter/diag/internal/monitor_skeleton.h"

#include "Adapter/diag/answering_service.h"
#include "logger.h"

#include <exception>
#include <utility>

namespace adapter {
namespace diag {
namespace internal {

namespace {

using plom::log::Logger;
using plom::log::LogLevel;

// Line numbers of the monitor's messages, fixed so that they stay the same
// whatever this file looks like.
constexpr unsigned long kOfferLine = 37;
constexpr unsigned long kInitMonitorLine = 50;

}  // namespace

MonitorSkeleton::MonitorSkeleton(eb::com::runtime::Instance_id instance_id)
    : DiagnosticMonitorSkeleton(instance_id, ac::com::cpp_binding::Method_call_processing_mode::kEvent),
      m_instance_id(instance_id.to_string()) {
    if (Logger::Instance().Admits(LogLevel::kInfo, __FILE__, kOfferLine, "MonitorSkeleton")) {
        Logger::Instance().Log(LogLevel::kInfo)
            << Logger::LogPrefix(LogLevel::kInfo, __FILE__, kOfferLine, "MonitorSkeleton")
            << "MonitorSkeleton OfferService() for DiagMonitorIF-InstID: <" << m_instance_id << ">";
    }
    // Not caught here: a throwing offer propagates out of the constructor, and the object is never
    // built.
    OfferService();
}

// The base withdraws the offer as well, but only after this part is gone.
MonitorSkeleton::~MonitorSkeleton() {
    // A destructor must not let the exception escape, so a failed stop is only logged.
    try {
        StopOfferService();
    } catch (const std::exception& e) {
        plom::diag::LogPlatformFailure(m_instance_id, "StopOfferService()", e.what());
    }
}

eb::com::Future<void> MonitorSkeleton::InitMonitor(ac::dm::types::InitMonitorReasonType /*reason*/) {
    if (Logger::Instance().Admits(LogLevel::kInfo, __FILE__, kInitMonitorLine, "InitMonitor")) {
        Logger::Instance().Log(LogLevel::kInfo)
            << Logger::LogPrefix(LogLevel::kInfo, __FILE__, kInitMonitorLine, "InitMonitor")
            << "InitMonitor for InstanceID: " << m_instance_id << ".";
    }
    // The value is set before the future is taken, so the caller never waits on it.
    eb::com::Promise<void> promise;
    promise.set_value();
    return promise.get_future();
}

bool MonitorSkeleton::SetPassed() noexcept {
    return Send(ac::dm::types::MonitorActionType::kPassed);
}

bool MonitorSkeleton::SetFailed() noexcept {
    return Send(ac::dm::types::MonitorActionType::kFailed);
}

// The log names the public call from the action: kPassed reports "SetPassed()", and any other
// action reports "SetFailed()".
bool MonitorSkeleton::Send(ac::dm::types::MonitorActionType action) noexcept {
    try {
        MonitorAction.Send(action);
        return true;
    } catch (const std::exception& e) {
        plom::diag::LogPlatformFailure(
            m_instance_id, action == ac::dm::types::MonitorActionType::kPassed ? "SetPassed()" : "SetFailed()",
            e.what());
    }
    return false;
}

}  // namespace internal
}  // namespace diag
}  // namespace adapter
