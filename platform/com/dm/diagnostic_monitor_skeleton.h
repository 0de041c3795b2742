#ifndef AC_DM_DEM_DIAGNOSTIC_MONITOR_SKELETON_H
#define AC_DM_DEM_DIAGNOSTIC_MONITOR_SKELETON_H

#include "com/dm/types.h"
#include "com/runtime/skeleton.h"

#include <cstdint>
#include <exception>
#include <vector>

namespace ac {
namespace dm {
namespace dem {

/// The diagnostic monitor interface: event 0 `MonitorAction` (one byte),
/// method 0 `InitMonitor` (one byte argument, no result).
struct DiagnosticMonitor {
    static const char* interface_name() { return "ac::dm::dem::DiagnosticMonitor"; }
    static constexpr std::uint32_t k_description_word = 0x00010001;  // 1 event, 1 method
    static constexpr std::uint16_t k_monitor_action_event = 0;
    static constexpr std::uint16_t k_init_monitor_method = 0;

    struct MonitorAction {};
    struct InitMonitor {
        static std::exception_ptr GetApplicationErrorExceptionPtr(unsigned char, const std::vector<unsigned char>&) {
            return nullptr;
        }
    };
};

namespace skeleton {

/// Skeleton of one diagnostic monitor instance; each incoming `InitMonitor`
/// call is forwarded to the virtual `InitMonitor`.
class DiagnosticMonitorSkeleton : public ara::com::internal::skeleton::Skeleton<DiagnosticMonitor> {
public:
    DiagnosticMonitorSkeleton(eb::com::runtime::Instance_id instance,
                              ac::com::cpp_binding::Method_call_processing_mode mode);
    ~DiagnosticMonitorSkeleton() override;

    virtual eb::com::Future<void> InitMonitor(types::InitMonitorReasonType reason) = 0;

    ara::com::internal::skeleton::Event<DiagnosticMonitor::MonitorAction, types::MonitorActionType> MonitorAction;

private:
    ara::com::internal::skeleton::Method<DiagnosticMonitor::InitMonitor, void(types::InitMonitorReasonType)>
        m_init_monitor;
};

}  // namespace skeleton
}  // namespace dem
}  // namespace dm
}  // namespace ac

#endif  // AC_DM_DEM_DIAGNOSTIC_MONITOR_SKELETON_H
