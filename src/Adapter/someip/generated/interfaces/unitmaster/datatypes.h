/*
 * Defines the UnitMaster service's units record: a 16-byte UUID, a string, and for each unit kind
 * a selected value plus its list of configurations, all as 32-bit enumerations without
 * enumerators. QEL_UNIT_PAIR declares the two enumerations and the list alias of one kind. The
 * record list then names those types, so the pairs must come before it. Two kinds,
 * restrictionReason and speedUnitTachometer, have a value but no configuration list and are
 * declared on their own.
 */
#ifndef QEL_SERVICES_UNITMASTER_DATATYPES_H
#define QEL_SERVICES_UNITMASTER_DATATYPES_H

#include "Adapter/someip/generated/interfaces/service_shape.h"
#include "com/serialization/tlv.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qel {
namespace services {
namespace unitmaster {
namespace datatypes {

using Uuid = std::array<unsigned char, 16>;

// A unit kind as a value and its configuration list.
#define QEL_UNIT_PAIR(kind)                               \
    QEL_ENUM32(DT_UnitMaster_units_##kind)                \
    QEL_ENUM32(DT_UnitMaster_units_##kind##Configuration) \
    using kind##_list = std::vector<DT_UnitMaster_units_##kind##Configuration>;
// For dateFormat this gives DT_UnitMaster_units_dateFormat,
// DT_UnitMaster_units_dateFormatConfiguration and dateFormat_list, a vector of the latter. In the
// record each value usually takes an even data id with wire type 2 and its list the next id with
// wire type 7, e.g. dateFormat 2 and dateFormatConfiguration 3. restrictionReason (8) and
// speedUnitTachometer (9) break that pairing.
QEL_UNIT_PAIR(dateFormat)
QEL_UNIT_PAIR(distanceUnit)
QEL_UNIT_PAIR(pressureUnit)
QEL_UNIT_PAIR(speedUnit)
QEL_UNIT_PAIR(temperatureUnit)
QEL_UNIT_PAIR(timeFormat)
QEL_UNIT_PAIR(volumeUnit)
QEL_UNIT_PAIR(consumptionUnit)
QEL_UNIT_PAIR(consumptionUnitElectr)
QEL_UNIT_PAIR(consumptionUnitGas)
QEL_UNIT_PAIR(massUnit)
#undef QEL_UNIT_PAIR
QEL_ENUM32(DT_UnitMaster_units_restrictionReason)
QEL_ENUM32(DT_UnitMaster_units_speedUnitTachometer)

// M(data id, wire type, type, name) in member order, which is the order of
// the tag table and of every visit.
#define QEL_DT_units_struct(M)                                                 \
    M(0, 7, Uuid, value0)                                                      \
    M(1, 7, std::string, value1)                                               \
    M(2, 2, DT_UnitMaster_units_dateFormat, dateFormat)                        \
    M(3, 7, dateFormat_list, dateFormatConfiguration)                          \
    M(4, 2, DT_UnitMaster_units_distanceUnit, distanceUnit)                    \
    M(5, 7, distanceUnit_list, distanceUnitConfiguration)                      \
    M(6, 2, DT_UnitMaster_units_pressureUnit, pressureUnit)                    \
    M(7, 7, pressureUnit_list, pressureUnitConfiguration)                      \
    M(8, 2, DT_UnitMaster_units_restrictionReason, restrictionReason)          \
    M(9, 2, DT_UnitMaster_units_speedUnitTachometer, speedUnitTachometer)      \
    M(10, 2, DT_UnitMaster_units_speedUnit, speedUnit)                         \
    M(11, 7, speedUnit_list, speedUnitConfiguration)                           \
    M(12, 2, DT_UnitMaster_units_temperatureUnit, temperatureUnit)             \
    M(13, 7, temperatureUnit_list, temperatureUnitConfiguration)               \
    M(14, 2, DT_UnitMaster_units_timeFormat, timeFormat)                       \
    M(15, 7, timeFormat_list, timeFormatConfiguration)                         \
    M(16, 2, DT_UnitMaster_units_volumeUnit, volumeUnit)                       \
    M(17, 7, volumeUnit_list, volumeUnitConfiguration)                         \
    M(18, 2, DT_UnitMaster_units_consumptionUnit, consumptionUnit)             \
    M(19, 7, consumptionUnit_list, consumptionUnitConfiguration)               \
    M(20, 2, DT_UnitMaster_units_consumptionUnitElectr, consumptionUnitElectr) \
    M(21, 7, consumptionUnitElectr_list, consumptionUnitElectrConfiguration)   \
    M(22, 2, DT_UnitMaster_units_consumptionUnitGas, consumptionUnitGas)       \
    M(23, 7, consumptionUnitGas_list, consumptionUnitGasConfiguration)         \
    M(24, 2, DT_UnitMaster_units_massUnit, massUnit)                           \
    M(25, 7, massUnit_list, massUnitConfiguration)
ZUL_TLV_RECORD(DT_units_struct, QEL_DT_units_struct)

}  // namespace datatypes
}  // namespace unitmaster
}  // namespace services
}  // namespace qel

#endif  // QEL_SERVICES_UNITMASTER_DATATYPES_H
