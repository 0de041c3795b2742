/*
 * Defines the wire records of the SmartChargingStatisticSync service. Its coded members are 32-bit
 * enumerations without enumerators. It has two TLV records, chargingCoreInformations and
 * chargingExtendedInformations, each expanded by ZUL_TLV_RECORD from a list of (data id, wire
 * type, type, name). The enumerations come first because the record lists name them as member
 * types. In these lists wire type 2 goes with 32-bit members, 7 with the std::uint32_t lists and 0
 * with the std::uint8_t and bool members. The record names follow the DT_<field>_struct pattern
 * that QEL_FIELD_DESCRIPTION uses as a field's element type.
 */
#ifndef QEL_SERVICES_SMARTCHARGINGSTATISTICSYNC_DATATYPES_H
#define QEL_SERVICES_SMARTCHARGINGSTATISTICSYNC_DATATYPES_H

#include "Adapter/someip/generated/interfaces/service_shape.h"
#include "com/serialization/tlv.h"

#include <cstdint>
#include <vector>

namespace qel {
namespace services {
namespace smartchargingstatisticsync {
namespace datatypes {

// Builds each enumeration's name from its field and member. For example, chargingCoreInformations
// with chargingType gives DT_SmartChargingStatisticSync_chargingCoreInformations_chargingType, the
// exact type the record lists name. The helper is undefined right after its last use.
#define QEL_SCSS_ENUM(field, member) QEL_ENUM32(DT_SmartChargingStatisticSync_##field##_##member)
// Only members with coded values get an enumeration, while the rest stay plain integers. Each is a
// std::uint32_t enum class with no enumerators, so any number the peer sends is kept unchanged and
// must be cast before comparing.
QEL_SCSS_ENUM(chargingCoreInformations, chargingType)
QEL_SCSS_ENUM(chargingCoreInformations, value2)
QEL_SCSS_ENUM(chargingCoreInformations, value3)
QEL_SCSS_ENUM(chargingCoreInformations, value4)
QEL_SCSS_ENUM(chargingCoreInformations, value9)
QEL_SCSS_ENUM(chargingExtendedInformations, stateChargingSession)
QEL_SCSS_ENUM(chargingExtendedInformations, reasonChargingPlanDiscrepancy)
QEL_SCSS_ENUM(chargingExtendedInformations, costKind)
#undef QEL_SCSS_ENUM

using U32_list = std::vector<std::uint32_t>;

// Records: M(data id, wire type, type, name) in member order, which is the
// order of the tag table and of every visit.

#define QEL_DT_chargingCoreInformations_struct(M)                                              \
    M(0, 2, std::uint32_t, value0)                                                             \
    M(1, 2, DT_SmartChargingStatisticSync_chargingCoreInformations_chargingType, chargingType) \
    M(2, 2, DT_SmartChargingStatisticSync_chargingCoreInformations_value2, value2)             \
    M(3, 2, DT_SmartChargingStatisticSync_chargingCoreInformations_value3, value3)             \
    M(4, 2, DT_SmartChargingStatisticSync_chargingCoreInformations_value4, value4)             \
    M(5, 2, std::int32_t, value5)                                                              \
    M(6, 2, std::int32_t, value6)                                                              \
    M(7, 2, std::uint32_t, chargingBatteryEnergy)                                              \
    M(8, 2, std::uint32_t, chargingComfortEnergy)                                              \
    M(9, 2, DT_SmartChargingStatisticSync_chargingCoreInformations_value9, value9)
// Produces the record struct with its members in list order and data ids 0 to 9. Every member uses
// wire type 2, the enumerations included, since each is 32 bits wide like the plain integers
// beside them.
ZUL_TLV_RECORD(DT_chargingCoreInformations_struct, QEL_DT_chargingCoreInformations_struct)

#define QEL_DT_chargingExtendedInformations_struct(M)                                                              \
    M(0, 2, std::uint32_t, value0)                                                                                 \
    M(1, 2, DT_SmartChargingStatisticSync_chargingExtendedInformations_stateChargingSession, stateChargingSession) \
    M(2, 2, DT_SmartChargingStatisticSync_chargingExtendedInformations_reasonChargingPlanDiscrepancy,              \
      reasonChargingPlanDiscrepancy)                                                                               \
    M(3, 2, std::uint32_t, value3)                                                                                 \
    M(4, 2, DT_SmartChargingStatisticSync_chargingExtendedInformations_costKind, costKind)                         \
    M(5, 7, U32_list, value5)                                                                                      \
    M(6, 7, U32_list, value6)                                                                                      \
    M(7, 7, U32_list, value7)                                                                                      \
    M(8, 7, U32_list, value8)                                                                                      \
    M(9, 7, U32_list, value9)                                                                                      \
    M(10, 7, U32_list, value10)                                                                                    \
    M(11, 7, U32_list, value11)                                                                                    \
    M(12, 7, U32_list, value12)                                                                                    \
    M(13, 0, std::uint8_t, value13)                                                                                \
    M(14, 7, U32_list, value14)                                                                                    \
    M(15, 7, U32_list, value15)                                                                                    \
    M(16, 0, std::uint8_t, value16)                                                                                \
    M(17, 0, bool, value17)                                                                                        \
    M(18, 2, std::int32_t, value18)                                                                                \
    M(19, 2, std::uint32_t, currentSoc)
ZUL_TLV_RECORD(DT_chargingExtendedInformations_struct, QEL_DT_chargingExtendedInformations_struct)

}  // namespace datatypes
}  // namespace smartchargingstatisticsync
}  // namespace services
}  // namespace qel

#endif  // QEL_SERVICES_SMARTCHARGINGSTATISTICSYNC_DATATYPES_H
