/*
 * Wraps a generated skeleton for the extended sync service and runs its lifetime. The constructor
 * builds the skeleton for one named instance. init gives all four fields an empty first value,
 * installs a Set handler for estimatedTimesAndInfos, and only then offers the service. Each
 * update_ method republishes one field. A peer's Set reaches the owner through a callback that is
 * stored and read under m_callback_mutex, because Set calls and
 * set_estimatedtimesandinfos_callback can run on different threads. The destructor undoes init in
 * reverse: it withdraws the offer, clears the callback, then frees the skeleton.
 */
#include "Adapter/someip/generated/Skeleton/skeleton_charging_management_extended_sync_impl.h"

#include "com/runtime/future.h"
#include "com/runtime/instance_id.h"
#include "logger.h"

#include <atomic>

namespace plom {
namespace services {
namespace ChargingManagementExtendedSync {

namespace {

using log::LogLevel;

// Shared by every instance in the process. It is atomic so that speak calls from several threads
// each get a distinct number; the first call logs 1 because the increment is prefix.
std::atomic<unsigned long> s_speak_count{0};

}  // namespace

// The instance id string picks which configured service instance this skeleton offers. kEvent lets
// incoming Set calls run as they arrive on pool threads, which is why the callback is guarded by
// the mutex.
ChargingManagementExtendedSyncServiceSkeletonImpl::ChargingManagementExtendedSyncServiceSkeletonImpl()
    : m_skeleton(std::make_unique<ChargingManagementExtendedSyncSkelImpl>(
          eb::com::runtime::Instance_id("ChargingManagementExtendedSync_ProvidedSomeipServiceInstance"),
          ac::com::cpp_binding::Method_call_processing_mode::kEvent)) {
    PLOM_LOG(LogLevel::kInfo) << "ChargingManagementExtendedSyncServiceSkeletonImpl object address" << this;
    PLOM_LOG(LogLevel::kInfo) << "ChargingManagementExtendedSync Service processing requests!";
}

ChargingManagementExtendedSyncServiceSkeletonImpl::~ChargingManagementExtendedSyncServiceSkeletonImpl() {
    // No Set call may reach the callback while it goes.
    m_skeleton->StopOfferService();
    // The Set handler copies the callback before calling it, so a Set already under way may still
    // finish with the old copy.
    set_estimatedtimesandinfos_callback(nullptr);
    // Releasing here destroys the skeleton inside the destructor body, while the mutex and
    // callback still exist; by declaration order it would otherwise be destroyed after both of
    // them.
    m_skeleton.reset();
}

void ChargingManagementExtendedSyncServiceSkeletonImpl::init() {
    PLOM_LOG(LogLevel::kDebug) << "enter ChargingManagementExtendedSyncServiceImpl init()";
    PLOM_LOG(LogLevel::kInfo) << "ChargingManagementExtendedSyncServiceImpl initialize "
                                 "ChargingManagementExtendedSync_estimatedTimesAndInfos_vector";
    PLOM_LOG(LogLevel::kInfo) << "ChargingManagementExtendedSyncServiceImpl initialize "
                                 "ChargingManagementExtendedSync_activeChargingProfiles_vector";
    PLOM_LOG(LogLevel::kInfo) << "ChargingManagementExtendedSyncServiceImpl initialize "
                                 "ChargingManagementExtendedSync_nextChargingTimers_vector";
    PLOM_LOG(LogLevel::kInfo) << "ChargingManagementExtendedSyncServiceImpl initialize "
                                 "ChargingManagementExtendedSync_preferredChargingTimes_vector";
    // Registering before OfferService means no Set can reach the offered field while it has no
    // handler.
    m_skeleton->estimatedTimesAndInfos.RegisterSetHandler(
        [this](const EstimatedTimesAndInfos& value) -> eb::com::Future<EstimatedTimesAndInfos> {
            PLOM_LOG(LogLevel::kInfo) << "SetHandler callback for field: estimatedTimesAndInfos was called. ";
            // The copy taken under the lock is called with the lock released, so the callback may
            // itself call set_estimatedtimesandinfos_callback without deadlock. An empty function,
            // as before any callback is set, skips the call.
            if (const auto callback = Callback()) {
                callback(value);
            }
            // The Set is answered with the value exactly as received; the callback only gets a
            // const reference and cannot change what the peer is told.
            return eb::com::make_ready_future(value);
        });
    // The empty vectors are published before the offer, so the first value a peer can see is an
    // empty list.
    m_skeleton->estimatedTimesAndInfos.Update({});
    m_skeleton->activeChargingProfiles.Update({});
    m_skeleton->nextChargingTimers.Update({});
    m_skeleton->preferredChargingTimes.Update({});
    PLOM_LOG(LogLevel::kInfo) << "ChargingManagementExtendedSyncServiceImpl --> OfferService()";
    m_skeleton->OfferService();
}

// Each update_ method only reads its argument despite the non-const reference, and hands it to the
// field's Update, which sends it to subscribers.
void ChargingManagementExtendedSyncServiceSkeletonImpl::update_estimatedTimesAndInfos(EstimatedTimesAndInfos& value) {
    PLOM_LOG(LogLevel::kInfo) << "ChargingManagementExtendedSyncServiceImpl sends estimatedTimesAndInfos ";
    m_skeleton->estimatedTimesAndInfos.Update(value);
}

void ChargingManagementExtendedSyncServiceSkeletonImpl::update_activeChargingProfiles(ActiveChargingProfiles& value) {
    PLOM_LOG(LogLevel::kInfo) << "ChargingManagementExtendedSyncServiceImpl sends activeChargingProfiles ";
    m_skeleton->activeChargingProfiles.Update(value);
}

void ChargingManagementExtendedSyncServiceSkeletonImpl::update_nextChargingTimers(NextChargingTimers& value) {
    PLOM_LOG(LogLevel::kInfo) << "ChargingManagementExtendedSyncServiceImpl sends nextChargingTimers ";
    m_skeleton->nextChargingTimers.Update(value);
}

void ChargingManagementExtendedSyncServiceSkeletonImpl::update_preferredChargingTimes(PreferredChargingTimes& value) {
    PLOM_LOG(LogLevel::kInfo) << "ChargingManagementExtendedSyncServiceImpl sends preferredChargingTimes ";
    m_skeleton->preferredChargingTimes.Update(value);
}

// Assigning nullptr leaves an empty std::function, which the Set handler then skips.
void ChargingManagementExtendedSyncServiceSkeletonImpl::set_estimatedtimesandinfos_callback(
    const EstimatedTimesAndInfosCallback& callback) {
    std::lock_guard<std::mutex> lock(m_callback_mutex);
    m_estimatedtimesandinfos_callback = callback;
}

// Returning a copy keeps the lock held only for the copy, not for the call that follows.
ChargingManagementExtendedSyncServiceSkeletonImpl::EstimatedTimesAndInfosCallback
ChargingManagementExtendedSyncServiceSkeletonImpl::Callback() const {
    std::lock_guard<std::mutex> lock(m_callback_mutex);
    return m_estimatedtimesandinfos_callback;
}

// All instances share one sequence: calls on instances A, B, A log 1, 2, 3.
void ChargingManagementExtendedSyncServiceSkeletonImpl::speak() {
    PLOM_LOG(LogLevel::kInfo) << "ZUL__OBRA1_Sys_Rudureve_01 speaking - i = " << ++s_speak_count;
}

}  // namespace ChargingManagementExtendedSync
}  // namespace services
}  // namespace plom
