/*
 * Declares the enum types and the three TLV records of the DisplaySpeed service: speeds,
 * speedWarnings and speedBlockings, each member listed with its data id and wire type. Data ids
 * run from 0 without gaps in each record, so speeds uses 0 to 7 and speedBlockings 0 to 5. In
 * these tables wire type 0 is given only to bool members, and 2 to the float, std::uint32_t and
 * enum members.
 */
#ifndef QEL_SERVICES_DISPLAYSPEED_DATATYPES_H
#define QEL_SERVICES_DISPLAYSPEED_DATATYPES_H

#include "Adapter/someip/generated/interfaces/service_shape.h"
#include "com/serialization/tlv.h"

#include <cstdint>

namespace qel {
namespace services {
namespace displayspeed {
namespace datatypes {

// One QEL_ENUM32 per enum member, named DT_DisplaySpeed_<record>_<member>, declared before the
// tables that name them. Each record has its own type, unit and restrictionReason enums, and the
// records order them differently. speeds has restrictionReason at id 2 and unit at 3, while
// speedWarnings has unit at 3 and restrictionReason at 4, so an entry copied between tables needs
// its id and type adjusted.
QEL_ENUM32(DT_DisplaySpeed_speeds_type)
QEL_ENUM32(DT_DisplaySpeed_speeds_restrictionReason)
QEL_ENUM32(DT_DisplaySpeed_speeds_unit)
QEL_ENUM32(DT_DisplaySpeed_speedWarnings_type)
QEL_ENUM32(DT_DisplaySpeed_speedWarnings_unit)
QEL_ENUM32(DT_DisplaySpeed_speedWarnings_restrictionReason)
QEL_ENUM32(DT_DisplaySpeed_speedBlockings_type)
QEL_ENUM32(DT_DisplaySpeed_speedBlockings_unit)
QEL_ENUM32(DT_DisplaySpeed_speedBlockings_restrictionReason)

// Records: M(data id, wire type, type, name) in member order, which is the
// order of the tag table and of every visit.

#define QEL_DT_speeds_struct(M)                                          \
    M(0, 2, DT_DisplaySpeed_speeds_type, type)                           \
    M(1, 2, float, value1)                                               \
    M(2, 2, DT_DisplaySpeed_speeds_restrictionReason, restrictionReason) \
    M(3, 2, DT_DisplaySpeed_speeds_unit, unit)                           \
    M(4, 0, bool, value4)                                                \
    M(5, 2, std::uint32_t, value5)                                       \
    M(6, 2, std::uint32_t, value6)                                       \
    M(7, 2, float, value7)
ZUL_TLV_RECORD(DT_speeds_struct, QEL_DT_speeds_struct)

#define QEL_DT_speedWarnings_struct(M)                                          \
    M(0, 2, DT_DisplaySpeed_speedWarnings_type, type)                           \
    M(1, 0, bool, value1)                                                       \
    M(2, 2, std::uint32_t, value2)                                              \
    M(3, 2, DT_DisplaySpeed_speedWarnings_unit, unit)                           \
    M(4, 2, DT_DisplaySpeed_speedWarnings_restrictionReason, restrictionReason) \
    M(5, 2, std::uint32_t, value5)                                              \
    M(6, 2, std::uint32_t, value6)                                              \
    M(7, 2, std::uint32_t, value7)
ZUL_TLV_RECORD(DT_speedWarnings_struct, QEL_DT_speedWarnings_struct)

#define QEL_DT_speedBlockings_struct(M)                \
    M(0, 2, DT_DisplaySpeed_speedBlockings_type, type) \
    M(1, 0, bool, value1)                              \
    M(2, 0, bool, value2)                              \
    M(3, 2, std::uint32_t, value3)                     \
    M(4, 2, DT_DisplaySpeed_speedBlockings_unit, unit) \
    M(5, 2, DT_DisplaySpeed_speedBlockings_restrictionReason, restrictionReason)
ZUL_TLV_RECORD(DT_speedBlockings_struct, QEL_DT_speedBlockings_struct)

}  // namespace datatypes
}  // namespace displayspeed
}  // namespace services
}  // namespace qel

#endif  // QEL_SERVICES_DISPLAYSPEED_DATATYPES_H
