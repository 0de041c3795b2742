#ifndef ADAPTER_DIAG_INTERNAL_MONITOR_SKELETON_H
#define ADAPTER_DIAG_INTERNAL_MONITOR_SKELETON_H

#include "com/dm/diagnostic_monitor_skeleton.h"
#include "com/dm/types.h"
#include "com/runtime/future.h"
#include "com/runtime/instance_id.h"

#include <string>

namespace adapter {
namespace diag {
namespace internal {

/// One diagnostic monitor, offered from construction until destruction.
class MonitorSkeleton : public ac::dm::dem::skeleton::DiagnosticMonitorSkeleton {
public:
    /// Logs and offers; a platform failure to build or offer is thrown.
    explicit MonitorSkeleton(eb::com::runtime::Instance_id instance_id);
    ~MonitorSkeleton() override;
    MonitorSkeleton(const MonitorSkeleton&) = delete;
    MonitorSkeleton& operator=(const MonitorSkeleton&) = delete;

    eb::com::Future<void> InitMonitor(ac::dm::types::InitMonitorReasonType reason) override;

    /// Send MonitorAction 0 / 1. A platform failure to send is logged at
    /// error level; false then.
    bool SetPassed() noexcept;
    bool SetFailed() noexcept;

    const std::string& InstanceId() const { return m_instance_id; }

private:
    bool Send(ac::dm::types::MonitorActionType action) noexcept;

    std::string m_instance_id;
};

}  // namespace internal
}  // namespace diag
}  // namespace adapter

#endif  // ADAPTER_DIAG_INTERNAL_MONITOR_SKELETON_H
