#include "com/dm/diagnostic_monitor_skeleton.h"

namespace ac {
namespace dm {
namespace dem {
namespace skeleton {

DiagnosticMonitorSkeleton::DiagnosticMonitorSkeleton(eb::com::runtime::Instance_id instance,
                                                     ac::com::cpp_binding::Method_call_processing_mode mode)
    : Skeleton(std::move(instance), mode, DiagnosticMonitor::k_description_word),
      MonitorAction(impl(), DiagnosticMonitor::k_monitor_action_event),
      m_init_monitor(impl(), DiagnosticMonitor::k_init_monitor_method,
                     [this](types::InitMonitorReasonType reason) { return InitMonitor(reason); }) {}

// Calls that still come in must not reach the derived part being destroyed.
DiagnosticMonitorSkeleton::~DiagnosticMonitorSkeleton() {
    StopOfferService();
}

}  // namespace skeleton
}  // namespace dem
}  // namespace dm
}  // namespace ac
