#ifndef PLOM_SERVICES_CHARGINGMANAGEMENTEXTENDEDSYNC_SKELETON_IMPL_H
#define PLOM_SERVICES_CHARGINGMANAGEMENTEXTENDEDSYNC_SKELETON_IMPL_H

#include "Adapter/someip/generated/interfaces/chargingmanagementextendedsync/skeleton.h"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace plom {
namespace services {
namespace ChargingManagementExtendedSync {

namespace datatypes = qel::services::chargingmanagementextendedsync::datatypes;
using EstimatedTimesAndInfos = std::vector<datatypes::DT_estimatedTimesAndInfos_struct>;
using ActiveChargingProfiles = std::vector<datatypes::DT_activeChargingProfiles_struct>;
using NextChargingTimers = std::vector<datatypes::DT_nextChargingTimers_struct>;
using PreferredChargingTimes = std::vector<datatypes::DT_preferredChargingTimes_struct>;

class ChargingManagementExtendedSyncSkelImpl
    : public qel::services::chargingmanagementextendedsync::skeleton::ChargingManagementExtendedSyncSkeleton {
public:
    using ChargingManagementExtendedSyncSkeleton::ChargingManagementExtendedSyncSkeleton;
    ~ChargingManagementExtendedSyncSkelImpl() override = default;
};

/// The offered sync service: first values, the peer's Set of the estimated
/// times, and one publication operation per field.
class ChargingManagementExtendedSyncServiceSkeletonImpl {
public:
    using EstimatedTimesAndInfosCallback = std::function<void(const EstimatedTimesAndInfos&)>;

    /// Builds the skeleton; the service is not offered yet.
    ChargingManagementExtendedSyncServiceSkeletonImpl();
    ~ChargingManagementExtendedSyncServiceSkeletonImpl();
    ChargingManagementExtendedSyncServiceSkeletonImpl(const ChargingManagementExtendedSyncServiceSkeletonImpl&) =
        delete;
    ChargingManagementExtendedSyncServiceSkeletonImpl& operator=(
        const ChargingManagementExtendedSyncServiceSkeletonImpl&) = delete;

    /// Gives every field its first value and offers the service; a refused
    /// offer throws the platform's exception.
    void init();

    void update_estimatedTimesAndInfos(EstimatedTimesAndInfos& value);
    void update_activeChargingProfiles(ActiveChargingProfiles& value);
    void update_nextChargingTimers(NextChargingTimers& value);
    void update_preferredChargingTimes(PreferredChargingTimes& value);

    void set_estimatedtimesandinfos_callback(const EstimatedTimesAndInfosCallback& callback);

    void speak();
    void log_estimatedTimesAndInfos(EstimatedTimesAndInfos& /*value*/) {}
    void log_activeChargingProfiles(ActiveChargingProfiles& /*value*/) {}
    void log_nextChargingTimers(NextChargingTimers& /*value*/) {}
    void log_preferredChargingTimes(PreferredChargingTimes& /*value*/) {}

private:
    EstimatedTimesAndInfosCallback Callback() const;

    std::unique_ptr<ChargingManagementExtendedSyncSkelImpl> m_skeleton;
    // Set after the offer, read by Set calls on pool threads.
    mutable std::mutex m_callback_mutex;
    EstimatedTimesAndInfosCallback m_estimatedtimesandinfos_callback;
};

}  // namespace ChargingManagementExtendedSync
}  // namespace services
}  // namespace plom

#endif  // PLOM_SERVICES_CHARGINGMANAGEMENTEXTENDEDSYNC_SKELETON_IMPL_H
