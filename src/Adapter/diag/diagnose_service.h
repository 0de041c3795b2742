#ifndef ADAPTER_DIAG_DIAGNOSE_SERVICE_H
#define ADAPTER_DIAG_DIAGNOSE_SERVICE_H

#include <functional>
#include <memory>
#include <mutex>

namespace adapter {
namespace diag {

/// The diagnostic front of the application: offers the three routines and
/// six data identifiers on instance "1" and one monitor per DTC, and
/// reports every monitor passed on request. Start, Stop and
/// SetAllDtcsPassed may be called from different threads at once.
class DiagnoseService {
public:
    /// `reset_charging_management` is what the profiles routine's Start
    /// asks for: it posts the reset and returns at once, false when the reset
    /// is refused (Start then answers its error).
    explicit DiagnoseService(std::function<bool()> reset_charging_management = {});
    ~DiagnoseService();
    DiagnoseService(const DiagnoseService&) = delete;
    DiagnoseService& operator=(const DiagnoseService&) = delete;

    /// Builds and offers everything; does nothing when started. A service or
    /// monitor the platform fails to offer is logged at error level and left
    /// out; the others are offered.
    void Start() noexcept;
    /// Withdraws and destroys everything; does nothing when stopped.
    void Stop() noexcept;
    /// Reports every monitor passed, in table order; does nothing when stopped.
    void SetAllDtcsPassed() noexcept;

    class Pimpl;

private:
    std::function<bool()> m_reset_charging_management;
    // Held across each whole call: a report never walks monitors being destroyed.
    std::mutex m_mutex;
    std::unique_ptr<Pimpl> m_pimpl;
};

}  // namespace diag
}  // namespace adapter

#endif  // ADAPTER_DIAG_DIAGNOSE_SERVICE_H
