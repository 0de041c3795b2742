#ifndef PLOM_DIAG_ROUTINES_H
#define PLOM_DIAG_ROUTINES_H

#include "Adapter/diag/answering_service.h"
#include "Adapter/someip/generated/interfaces/diag/routines.h"
#include "com/dm/types.h"
#include "com/runtime/binding_types.h"
#include "com/runtime/future.h"
#include "com/runtime/instance_id.h"

#include <cstdint>
#include <functional>
#include <utility>

namespace plom {
namespace diag {

using qel::services::diag::Meta_information;
using qel::services::diag::Routine_start_argument;

/// A routine that logs each call and answers at once: nothing for Start,
/// Stop and Cancel, the result byte 0 for RequestResults. Start answers the
/// interface's error only when the work it asks for is refused.
template <typename Interface, typename Skeleton>
class Answering_routine : public Skeleton {
public:
    using Output = typename Interface::RequestResults::Output;

    Answering_routine(const char* log_name, eb::com::runtime::Instance_id instance,
                      ac::com::cpp_binding::Method_call_processing_mode mode)
        : Skeleton(std::move(instance), mode), m_log_name(log_name) {}
    // Each final class withdraws the offer first thing in its destructor:
    // no call may run on while any part of the routine goes.
    ~Answering_routine() override = default;
    Answering_routine(const Answering_routine&) = delete;
    Answering_routine& operator=(const Answering_routine&) = delete;

    eb::com::Future<void> Cancel(const Meta_information& /*meta*/) override {
        LogCall(m_log_name, "Cancel");
        return Answer();
    }
    eb::com::Future<Output> RequestResults(const Meta_information& /*meta*/) override {
        LogCall(m_log_name, "RequestResults");
        return Answer(Output{});
    }
    eb::com::Future<void> Start(const Meta_information& /*meta*/, const Routine_start_argument& /*argument*/) override {
        LogCall(m_log_name, "Start");
        if (!Started()) {
            // The permanent memory could not be changed: UDS generalProgrammingFailure.
            const auto code = ac::dm::types::UDSResponseCodeType{kStorageRefused};
            return Refuse(typename Interface::UDSServiceFailed(code, code, code));
        }
        return Answer();
    }
    eb::com::Future<void> Stop(const Meta_information& /*meta*/) override {
        LogCall(m_log_name, "Stop");
        return Answer();
    }

    const char* LogName() const { return m_log_name; }

    /// The response code of a Start whose work the storage refused.
    static constexpr std::uint8_t kStorageRefused = 0x72;

protected:
    /// Work of Start, after its message and before its answer; false when
    /// it was refused.
    virtual bool Started() { return true; }

private:
    const char* m_log_name;
};

namespace routines = qel::services::diag;

class routineservice_toskresetchargingstatistics_skel_impl final
    : public Answering_routine<routines::r_0300::RoutineService_ToskResetChargingStatistics,
                               routines::r_0300::skeleton::RoutineService_ToskResetChargingStatisticsSkeleton> {
public:
    routineservice_toskresetchargingstatistics_skel_impl(eb::com::runtime::Instance_id instance,
                                                         ac::com::cpp_binding::Method_call_processing_mode mode)
        : Answering_routine("routineservice_toskresetchargingstatistics_impl", std::move(instance), mode) {}
    ~routineservice_toskresetchargingstatistics_skel_impl() override { WithdrawOffer(*this, LogName()); }
};

class routineservice_toskresetchargingtimers_skel_impl final
    : public Answering_routine<routines::r_0302::RoutineService_ToskResetChargingTimers,
                               routines::r_0302::skeleton::RoutineService_ToskResetChargingTimersSkeleton> {
public:
    routineservice_toskresetchargingtimers_skel_impl(eb::com::runtime::Instance_id instance,
                                                     ac::com::cpp_binding::Method_call_processing_mode mode)
        : Answering_routine("routineservice_toskresetchargingtimers_impl", std::move(instance), mode) {}
    ~routineservice_toskresetchargingtimers_skel_impl() override { WithdrawOffer(*this, LogName()); }
};

/// Start asks for the reset of the charging management, which is posted to
/// the shared queue: the answer goes out before the reset has run.
class routineservice_toskresetchargingprofiles_skel_impl final
    : public Answering_routine<routines::r_0301::RoutineService_ToskResetChargingProfiles,
                               routines::r_0301::skeleton::RoutineService_ToskResetChargingProfilesSkeleton> {
public:
    /// `reset_charging_management` posts the reset and returns at once,
    /// false when it was refused.
    routineservice_toskresetchargingprofiles_skel_impl(eb::com::runtime::Instance_id instance,
                                                       ac::com::cpp_binding::Method_call_processing_mode mode,
                                                       std::function<bool()> reset_charging_management)
        : Answering_routine("routineservice_toskresetchargingprofiles_impl", std::move(instance), mode),
          m_reset_charging_management(std::move(reset_charging_management)) {}
    ~routineservice_toskresetchargingprofiles_skel_impl() override { WithdrawOffer(*this, LogName()); }

protected:
    bool Started() override;

private:
    std::function<bool()> m_reset_charging_management;
};

}  // namespace diag
}  // namespace plom

#endif  // PLOM_DIAG_ROUTINES_H
