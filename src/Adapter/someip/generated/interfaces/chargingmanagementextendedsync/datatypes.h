/*
 * Declares the four record types that the extended sync service carries, which the skeleton
 * publishes as std::vector of each record. Four 32-bit enumeration types come first because record
 * rows name them as member types. Each record is built by ZUL_TLV_RECORD from rows of data id,
 * wire type, member type and name. Every record starts with a std::uint32_t id at data id 0; bool
 * rows use wire type 0, and integer and enumeration rows use 2. Data ids run from 0 upward in
 * member order without gaps; for example, estimatedTimesAndInfos has fifteen rows with ids 0 to
 * 14.
 */
#ifndef QEL_SERVICES_CHARGINGMANAGEMENTEXTENDEDSYNC_DATATYPES_H
#define QEL_SERVICES_CHARGINGMANAGEMENTEXTENDEDSYNC_DATATYPES_H

#include "Adapter/someip/generated/interfaces/service_shape.h"
#include "com/serialization/tlv.h"

#include <cstdint>

namespace qel {
namespace services {
namespace chargingmanagementextendedsync {
namespace datatypes {

// Each of these types is named by one record member: the first three by activeChargingProfiles
// (maxChargeCurrent, autounlockAc, autounlockDc), and the last by estimatedTimesAndInfos
// (targetReachable). nextChargingTimers and preferredChargingTimes use only integers and bools. A
// new enum-typed member needs its declaration here, spelled exactly as its record row names it,
// before the record that uses it.
QEL_ENUM32(DT_ChargingManagementExtendedSync_activeChargingProfiles_maxChargeCurrent)
QEL_ENUM32(DT_ChargingManagementExtendedSync_activeChargingProfiles_autounlockAc)
QEL_ENUM32(DT_ChargingManagementExtendedSync_activeChargingProfiles_autounlockDc)
QEL_ENUM32(DT_ChargingManagementExtendedSync_estimatedTimesAndInfos_targetReachable)

// Records: M(data id, wire type, type, name) in member order, which is the
// order of the tag table and of every visit.

#define QEL_DT_activeChargingProfiles_struct(M)                                                          \
    M(0, 2, std::uint32_t, id)                                                                           \
    M(1, 0, bool, isOwnCurrentUsed)                                                                      \
    M(2, 0, bool, isSmartChargingUsed)                                                                   \
    M(3, 2, std::uint32_t, targetSoc)                                                                    \
    M(4, 2, std::uint32_t, targetRange)                                                                  \
    M(5, 2, std::uint32_t, minSoc)                                                                       \
    M(6, 2, DT_ChargingManagementExtendedSync_activeChargingProfiles_maxChargeCurrent, maxChargeCurrent) \
    M(7, 2, DT_ChargingManagementExtendedSync_activeChargingProfiles_autounlockAc, autounlockAc)         \
    M(8, 2, DT_ChargingManagementExtendedSync_activeChargingProfiles_autounlockDc, autounlockDc)
ZUL_TLV_RECORD(DT_activeChargingProfiles_struct, QEL_DT_activeChargingProfiles_struct)

#define QEL_DT_estimatedTimesAndInfos_struct(M)        \
    M(0, 2, std::uint32_t, id)                         \
    M(1, 0, bool, isExternalServiceAvailable)          \
    M(2, 0, bool, isEstimatedStartTimeRelevant)        \
    M(3, 2, std::uint32_t, estimatedStartTimeYear)     \
    M(4, 2, std::uint32_t, estimatedStartTimeMonth)    \
    M(5, 2, std::uint32_t, estimatedStartTimeDay)      \
    M(6, 2, std::uint32_t, estimatedStartTimeHour)     \
    M(7, 2, std::uint32_t, estimatedStartTimeMinute)   \
    M(8, 0, bool, isEstimatedFinishTimeRelevant)       \
    M(9, 2, std::uint32_t, estimatedFinishTimeYear)    \
    M(10, 2, std::uint32_t, estimatedFinishTimeMonth)  \
    M(11, 2, std::uint32_t, estimatedFinishTimeDay)    \
    M(12, 2, std::uint32_t, estimatedFinishTimeHour)   \
    M(13, 2, std::uint32_t, estimatedFinishTimeMinute) \
    M(14, 2, DT_ChargingManagementExtendedSync_estimatedTimesAndInfos_targetReachable, targetReachable)
ZUL_TLV_RECORD(DT_estimatedTimesAndInfos_struct, QEL_DT_estimatedTimesAndInfos_struct)

#define QEL_DT_nextChargingTimers_struct(M)         \
    M(0, 2, std::uint32_t, id)                      \
    M(1, 0, bool, isActivated)                      \
    M(2, 2, std::uint32_t, nextChargingTimerYear)   \
    M(3, 2, std::uint32_t, nextChargingTimerMonth)  \
    M(4, 2, std::uint32_t, nextChargingTimerDay)    \
    M(5, 2, std::uint32_t, nextChargingTimerHour)   \
    M(6, 2, std::uint32_t, nextChargingTimerMinute) \
    M(7, 0, bool, isClimatingNeeded)                \
    M(8, 0, bool, isChargingNeeded)
ZUL_TLV_RECORD(DT_nextChargingTimers_struct, QEL_DT_nextChargingTimers_struct)

#define QEL_DT_preferredChargingTimes_struct(M) \
    M(0, 2, std::uint32_t, id)                  \
    M(1, 0, bool, isActivated)                  \
    M(2, 2, std::uint32_t, startHour)           \
    M(3, 2, std::uint32_t, startMinute)         \
    M(4, 2, std::uint32_t, endHour)             \
    M(5, 2, std::uint32_t, endMinute)
ZUL_TLV_RECORD(DT_preferredChargingTimes_struct, QEL_DT_preferredChargingTimes_struct)

}  // namespace datatypes
}  // namespace chargingmanagementextendedsync
}  // namespace services
}  // namespace qel

#endif  // QEL_SERVICES_CHARGINGMANAGEMENTEXTENDEDSYNC_DATATYPES_H
