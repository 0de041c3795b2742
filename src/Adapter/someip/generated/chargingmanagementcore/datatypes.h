/*
 * Declares the data carried by the charging core service: opaque 32-bit enumerations, three typed
 * reference aliases, and one TLV record per field. Each record comes from a row list giving data
 * id, wire type, member type and name, which ZUL_TLV_RECORD turns into the record type, its tag
 * table and its visits. Enumerations and aliases come first because the rows name them as member
 * types. In the rows shown, bool uses wire type 0; integers, floats and enumerations use 2; Uuids,
 * references, vectors and strings use 7.
 */
#ifndef QEL_SERVICES_CHARGINGMANAGEMENTCORE_DATATYPES_H
#define QEL_SERVICES_CHARGINGMANAGEMENTCORE_DATATYPES_H

#include "com/serialization/tlv.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qel {
namespace services {
namespace chargingmanagementcore {
namespace datatypes {

using Uuid = std::array<unsigned char, 16>;

// Declared and never defined here; each kind serves only as the template argument of its
// Reference_record alias, so the three aliases are three distinct types. switchControlsReference
// is used by chargingPlugs, immediateActions and immediateChargingOptions.
struct switchControlsReference_kind;
// valueControlsReference is used by immediateActions, immediateChargingOptions and
// notificationMarkers. Both immediateActions and immediateChargingOptions mix it with
// switchControlsReference members, so each row must name the right alias.
struct valueControlsReference_kind;
// valueIndicationsReference is used only by chargingProcessInformation, where it is the type of
// value2, value3, value5, value9 to value11, value13, value14 and value15.
struct valueIndicationsReference_kind;
using switchControlsReference = ac::com::someip::serialization::Reference_record<switchControlsReference_kind>;
using valueControlsReference = ac::com::someip::serialization::Reference_record<valueControlsReference_kind>;
using valueIndicationsReference = ac::com::someip::serialization::Reference_record<valueIndicationsReference_kind>;

// 32-bit enumerations without enumerators: the peer's numbers pass through.
#define QEL_CMC_ENUM(field, member) enum class DT_ChargingManagementCore_##field##_##member : std::uint32_t{};
// Each row M(field, member) yields the type DT_ChargingManagementCore_<field>_<member>; for
// example, M(views, visibility) becomes DT_ChargingManagementCore_views_visibility, the type of
// the views record's visibility member. The same member name under different fields gives separate
// types: restrictionReason yields three. Two rows, switchValueConfiguration and
// specialStateConfiguration, serve as vector element types rather than plain members. Because the
// enumerations have no enumerators, a value can only be made by static_cast from std::uint32_t,
// and a value-initialized member holds 0.
#define QEL_CMC_ENUMS(M)                               \
    M(chargingPlugs, type)                             \
    M(chargingPlugs, plugType)                         \
    M(chargingPlugs, plugConnectionState)              \
    M(chargingPlugs, infrastructureState)              \
    M(chargingProcessInformation, type)                \
    M(chargingProcessInformation, currentChargeState)  \
    M(chargingProcessInformation, chargeMode)          \
    M(chargingProcessInformation, profileChargeReason) \
    M(chargingProcessInformation, chargeType)          \
    M(chargingProcessInformation, chargingScenario)    \
    M(immediateActions, type)                          \
    M(immediateChargingOptions, type)                  \
    M(notificationMarkers, type)                       \
    M(notifications, type)                             \
    M(notifications, value)                            \
    M(notifications, additionalInformation)            \
    M(oruUpdateApprovals, type)                        \
    M(pastErrorInformation, type)                      \
    M(pastErrorInformation, value)                     \
    M(pastErrorInformation, additionalInformation)     \
    M(resetToFactoryData, resetToFactoryData)          \
    M(switchControls, switchValue)                     \
    M(switchControls, switchValueConfiguration)        \
    M(switchControls, restrictionReason)               \
    M(switchControls, type)                            \
    M(valueControls, unitPercent)                      \
    M(valueControls, unitDistance)                     \
    M(valueControls, unitTime)                         \
    M(valueControls, restrictionReason)                \
    M(valueControls, type)                             \
    M(valueControls, specialState)                     \
    M(valueControls, specialStateConfiguration)        \
    M(valueIndications, unitPercent)                   \
    M(valueIndications, unitTime)                      \
    M(valueIndications, unitSpeed)                     \
    M(valueIndications, unitPower)                     \
    M(valueIndications, unitEnergy)                    \
    M(valueIndications, restrictionReason)             \
    M(valueIndications, type)                          \
    M(views, type)                                     \
    M(views, content)                                  \
    M(views, visibility)
// Each row becomes one enum declaration here. Both helper macros are then undefined so they do not
// leak into files that include this header, while the declared enums remain. A new enum-typed
// record member needs its row added above first. Records list rows in member order, not data id
// order: in chargingProcessInformation, value15 with data id 15 is the thirteenth member, ahead of
// chargingScenario with id 12, so its tag table and visits place it there.
QEL_CMC_ENUMS(QEL_CMC_ENUM)
#undef QEL_CMC_ENUM
#undef QEL_CMC_ENUMS

// Records: M(data id, wire type, type, name) in member order, which is the
// order of the tag table and of every visit.

#define QEL_DT_chargingPlugs_struct(M)                                                        \
    M(0, 2, DT_ChargingManagementCore_chargingPlugs_type, type)                               \
    M(1, 7, switchControlsReference, switchControlsReference1)                                \
    M(2, 7, switchControlsReference, switchControlsReference2)                                \
    M(3, 2, DT_ChargingManagementCore_chargingPlugs_plugType, plugType)                       \
    M(4, 2, DT_ChargingManagementCore_chargingPlugs_plugConnectionState, plugConnectionState) \
    M(5, 2, DT_ChargingManagementCore_chargingPlugs_infrastructureState, infrastructureState)
ZUL_TLV_RECORD(DT_chargingPlugs_struct, QEL_DT_chargingPlugs_struct)

// Data ids out of member order from the thirteenth member on.
#define QEL_DT_chargingProcessInformation_struct(M)                                                        \
    M(0, 2, DT_ChargingManagementCore_chargingProcessInformation_type, type)                               \
    M(1, 2, DT_ChargingManagementCore_chargingProcessInformation_currentChargeState, currentChargeState)   \
    M(2, 7, valueIndicationsReference, value2)                                                             \
    M(3, 7, valueIndicationsReference, value3)                                                             \
    M(4, 2, std::uint32_t, value4)                                                                         \
    M(5, 7, valueIndicationsReference, value5)                                                             \
    M(6, 2, DT_ChargingManagementCore_chargingProcessInformation_chargeMode, chargeMode)                   \
    M(7, 2, DT_ChargingManagementCore_chargingProcessInformation_profileChargeReason, profileChargeReason) \
    M(8, 2, DT_ChargingManagementCore_chargingProcessInformation_chargeType, chargeType)                   \
    M(9, 7, valueIndicationsReference, value9)                                                             \
    M(10, 7, valueIndicationsReference, value10)                                                           \
    M(11, 7, valueIndicationsReference, value11)                                                           \
    M(15, 7, valueIndicationsReference, value15)                                                           \
    M(12, 2, DT_ChargingManagementCore_chargingProcessInformation_chargingScenario, chargingScenario)      \
    M(13, 7, valueIndicationsReference, value13)                                                           \
    M(14, 7, valueIndicationsReference, value14)
ZUL_TLV_RECORD(DT_chargingProcessInformation_struct, QEL_DT_chargingProcessInformation_struct)

#define QEL_DT_immediateActions_struct(M)                          \
    M(0, 2, DT_ChargingManagementCore_immediateActions_type, type) \
    M(1, 7, valueControlsReference, value1)                        \
    M(2, 7, valueControlsReference, value2)                        \
    M(3, 7, valueControlsReference, value3)                        \
    M(4, 7, switchControlsReference, value4)
ZUL_TLV_RECORD(DT_immediateActions_struct, QEL_DT_immediateActions_struct)

#define QEL_DT_immediateChargingOptions_struct(M)                          \
    M(0, 2, DT_ChargingManagementCore_immediateChargingOptions_type, type) \
    M(1, 7, valueControlsReference, value1)                                \
    M(2, 7, valueControlsReference, value2)                                \
    M(3, 7, switchControlsReference, value3)                               \
    M(4, 7, switchControlsReference, value4)                               \
    M(5, 7, switchControlsReference, value5)                               \
    M(6, 7, switchControlsReference, value6)
ZUL_TLV_RECORD(DT_immediateChargingOptions_struct, QEL_DT_immediateChargingOptions_struct)

#define QEL_DT_notificationMarkers_struct(M)                          \
    M(0, 2, DT_ChargingManagementCore_notificationMarkers_type, type) \
    M(1, 7, valueControlsReference, value1)                           \
    M(2, 7, valueControlsReference, value2)                           \
    M(3, 7, valueControlsReference, value3)                           \
    M(4, 0, bool, value4)
ZUL_TLV_RECORD(DT_notificationMarkers_struct, QEL_DT_notificationMarkers_struct)

#define QEL_DT_notifications_struct(M)                            \
    M(0, 2, DT_ChargingManagementCore_notifications_type, type)   \
    M(1, 2, DT_ChargingManagementCore_notifications_value, value) \
    M(2, 2, DT_ChargingManagementCore_notifications_additionalInformation, additionalInformation)
ZUL_TLV_RECORD(DT_notifications_struct, QEL_DT_notifications_struct)

#define QEL_DT_oruUpdateApprovals_struct(M)                          \
    M(0, 2, DT_ChargingManagementCore_oruUpdateApprovals_type, type) \
    M(1, 0, bool, value1)
ZUL_TLV_RECORD(DT_oruUpdateApprovals_struct, QEL_DT_oruUpdateApprovals_struct)

#define QEL_DT_pastErrorInformation_struct(M)                                                            \
    M(0, 2, DT_ChargingManagementCore_pastErrorInformation_type, type)                                   \
    M(1, 2, DT_ChargingManagementCore_pastErrorInformation_value, value)                                 \
    M(2, 2, DT_ChargingManagementCore_pastErrorInformation_additionalInformation, additionalInformation) \
    M(3, 0, bool, value3)
ZUL_TLV_RECORD(DT_pastErrorInformation_struct, QEL_DT_pastErrorInformation_struct)

#define QEL_DT_resetToFactoryData_struct(M) \
    M(0, 7, Uuid, value0)                   \
    M(1, 2, DT_ChargingManagementCore_resetToFactoryData_resetToFactoryData, resetToFactoryData)
ZUL_TLV_RECORD(DT_resetToFactoryData_struct, QEL_DT_resetToFactoryData_struct)

#define QEL_DT_switchControls_struct(M)                                                                               \
    M(0, 7, Uuid, value0)                                                                                             \
    M(1, 2, DT_ChargingManagementCore_switchControls_switchValue, switchValue)                                        \
    M(2, 7, std::vector<DT_ChargingManagementCore_switchControls_switchValueConfiguration>, switchValueConfiguration) \
    M(3, 2, DT_ChargingManagementCore_switchControls_restrictionReason, restrictionReason)                            \
    M(4, 2, DT_ChargingManagementCore_switchControls_type, type)
ZUL_TLV_RECORD(DT_switchControls_struct, QEL_DT_switchControls_struct)

#define QEL_DT_valueControls_struct(M)                                                    \
    M(0, 7, Uuid, value0)                                                                 \
    M(1, 2, std::uint32_t, value1)                                                        \
    M(2, 2, std::uint32_t, value2)                                                        \
    M(3, 2, std::uint32_t, value3)                                                        \
    M(4, 2, DT_ChargingManagementCore_valueControls_unitPercent, unitPercent)             \
    M(5, 2, DT_ChargingManagementCore_valueControls_unitDistance, unitDistance)           \
    M(6, 2, DT_ChargingManagementCore_valueControls_unitTime, unitTime)                   \
    M(7, 2, std::uint32_t, value7)                                                        \
    M(8, 2, DT_ChargingManagementCore_valueControls_restrictionReason, restrictionReason) \
    M(9, 2, DT_ChargingManagementCore_valueControls_type, type)                           \
    M(10, 2, DT_ChargingManagementCore_valueControls_specialState, specialState)          \
    M(11, 7, std::vector<DT_ChargingManagementCore_valueControls_specialStateConfiguration>, specialStateConfiguration)
ZUL_TLV_RECORD(DT_valueControls_struct, QEL_DT_valueControls_struct)

#define QEL_DT_valueIndications_struct(M)                                                     \
    M(0, 7, Uuid, value0)                                                                     \
    M(1, 2, float, value1)                                                                    \
    M(2, 2, float, value2)                                                                    \
    M(3, 2, float, value3)                                                                    \
    M(4, 7, std::string, value4)                                                              \
    M(5, 2, DT_ChargingManagementCore_valueIndications_unitPercent, unitPercent)              \
    M(6, 2, DT_ChargingManagementCore_valueIndications_unitTime, unitTime)                    \
    M(7, 2, DT_ChargingManagementCore_valueIndications_unitSpeed, unitSpeed)                  \
    M(8, 2, DT_ChargingManagementCore_valueIndications_unitPower, unitPower)                  \
    M(9, 2, DT_ChargingManagementCore_valueIndications_unitEnergy, unitEnergy)                \
    M(10, 2, DT_ChargingManagementCore_valueIndications_restrictionReason, restrictionReason) \
    M(11, 2, DT_ChargingManagementCore_valueIndications_type, type)
ZUL_TLV_RECORD(DT_valueIndications_struct, QEL_DT_valueIndications_struct)

#define QEL_DT_views_struct(M)                                \
    M(0, 2, DT_ChargingManagementCore_views_type, type)       \
    M(1, 2, DT_ChargingManagementCore_views_content, content) \
    M(2, 2, DT_ChargingManagementCore_views_visibility, visibility)
ZUL_TLV_RECORD(DT_views_struct, QEL_DT_views_struct)

}  // namespace datatypes
}  // namespace chargingmanagementcore
}  // namespace services
}  // namespace qel

#endif  // QEL_SERVICES_CHARGINGMANAGEMENTCORE_DATATYPES_H
