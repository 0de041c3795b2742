/*
 * Declares the enum types and the two TLV records of the Positioning service: positions with 36
 * members and posMapInfo with 29. Each member is listed with its data id and wire type, and ids
 * run from 0 without gaps in member order, so the last ids are 35 and 28. In these tables wire
 * type 3 is given only to double members and 0 only to bool members. Wire type 2 goes to the
 * float, std::uint32_t and enum members. latitude and longitude at ids 2 and 3 of positions and
 * value5 of posMapInfo are the only doubles.
 */
#ifndef QEL_SERVICES_POSITIONING_DATATYPES_H
#define QEL_SERVICES_POSITIONING_DATATYPES_H

#include "Adapter/someip/generated/interfaces/service_shape.h"
#include "com/serialization/tlv.h"

#include <cstdint>

namespace qel {
namespace services {
namespace positioning {
namespace datatypes {

// One QEL_ENUM32 per enum member, named DT_Positioning_<record>_<member>. positions has eight:
// posType, drivingDirection, and six status enums at ids 27 to 32. posMapInfo has six. They are
// declared in the order the members appear, and above both record tables, because the tables name
// these types. A new enum member therefore needs its QEL_ENUM32 added here first.
QEL_ENUM32(DT_Positioning_positions_posType)
QEL_ENUM32(DT_Positioning_positions_drivingDirection)
QEL_ENUM32(DT_Positioning_positions_statusFrontCamera)
QEL_ENUM32(DT_Positioning_positions_statusGNSS)
QEL_ENUM32(DT_Positioning_positions_statusLandmarks)
QEL_ENUM32(DT_Positioning_positions_statusTopView)
QEL_ENUM32(DT_Positioning_positions_statusLidar)
QEL_ENUM32(DT_Positioning_positions_statusSystem)
QEL_ENUM32(DT_Positioning_posMapInfo_offRoadStatus)
QEL_ENUM32(DT_Positioning_posMapInfo_gradient)
QEL_ENUM32(DT_Positioning_posMapInfo_trafficDirection)
QEL_ENUM32(DT_Positioning_posMapInfo_laneType)
QEL_ENUM32(DT_Positioning_posMapInfo_mapMatchingSource)
QEL_ENUM32(DT_Positioning_posMapInfo_directionOnLink)

// Records: M(data id, wire type, type, name) in member order, which is the
// order of the tag table and of every visit.

#define QEL_DT_positions_struct(M)                                          \
    M(0, 2, DT_Positioning_positions_posType, posType)                      \
    M(1, 2, std::uint32_t, value1)                                          \
    M(2, 3, double, latitude)                                               \
    M(3, 3, double, longitude)                                              \
    M(4, 2, float, value4)                                                  \
    M(5, 2, float, value5)                                                  \
    M(6, 2, float, value6)                                                  \
    M(7, 2, float, value7)                                                  \
    M(8, 2, float, value8)                                                  \
    M(9, 2, float, value9)                                                  \
    M(10, 2, float, value10)                                                \
    M(11, 2, float, value11)                                                \
    M(12, 2, float, value12)                                                \
    M(13, 2, float, value13)                                                \
    M(14, 2, float, value14)                                                \
    M(15, 2, float, value15)                                                \
    M(16, 2, float, value16)                                                \
    M(17, 2, float, accuracy)                                               \
    M(18, 2, float, value18)                                                \
    M(19, 2, float, value19)                                                \
    M(20, 2, float, value20)                                                \
    M(21, 2, float, value21)                                                \
    M(22, 2, float, value22)                                                \
    M(23, 2, float, value23)                                                \
    M(24, 2, float, value24)                                                \
    M(25, 2, float, value25)                                                \
    M(26, 2, DT_Positioning_positions_drivingDirection, drivingDirection)   \
    M(27, 2, DT_Positioning_positions_statusFrontCamera, statusFrontCamera) \
    M(28, 2, DT_Positioning_positions_statusGNSS, statusGNSS)               \
    M(29, 2, DT_Positioning_positions_statusLandmarks, statusLandmarks)     \
    M(30, 2, DT_Positioning_positions_statusTopView, statusTopView)         \
    M(31, 2, DT_Positioning_positions_statusLidar, statusLidar)             \
    M(32, 2, DT_Positioning_positions_statusSystem, statusSystem)           \
    M(33, 2, std::uint32_t, value33)                                        \
    M(34, 2, std::uint32_t, value34)                                        \
    M(35, 2, std::uint32_t, value35)
ZUL_TLV_RECORD(DT_positions_struct, QEL_DT_positions_struct)

#define QEL_DT_posMapInfo_struct(M)                                          \
    M(0, 2, std::uint32_t, value0)                                           \
    M(1, 0, bool, value1)                                                    \
    M(2, 2, std::uint32_t, value2)                                           \
    M(3, 2, std::uint32_t, value3)                                           \
    M(4, 2, std::uint32_t, value4)                                           \
    M(5, 3, double, value5)                                                  \
    M(6, 2, float, value6)                                                   \
    M(7, 2, std::uint32_t, value7)                                           \
    M(8, 2, std::uint32_t, value8)                                           \
    M(9, 2, std::uint32_t, value9)                                           \
    M(10, 2, std::uint32_t, value10)                                         \
    M(11, 2, std::uint32_t, value11)                                         \
    M(12, 2, float, value12)                                                 \
    M(13, 2, float, value13)                                                 \
    M(14, 0, bool, value14)                                                  \
    M(15, 0, bool, value15)                                                  \
    M(16, 0, bool, value16)                                                  \
    M(17, 0, bool, value17)                                                  \
    M(18, 2, DT_Positioning_posMapInfo_offRoadStatus, offRoadStatus)         \
    M(19, 2, DT_Positioning_posMapInfo_gradient, gradient)                   \
    M(20, 2, float, value20)                                                 \
    M(21, 2, DT_Positioning_posMapInfo_trafficDirection, trafficDirection)   \
    M(22, 2, DT_Positioning_posMapInfo_laneType, laneType)                   \
    M(23, 0, bool, value23)                                                  \
    M(24, 0, bool, value24)                                                  \
    M(25, 2, DT_Positioning_posMapInfo_mapMatchingSource, mapMatchingSource) \
    M(26, 2, std::uint32_t, value26)                                         \
    M(27, 2, std::uint32_t, value27)                                         \
    M(28, 2, DT_Positioning_posMapInfo_directionOnLink, directionOnLink)
ZUL_TLV_RECORD(DT_posMapInfo_struct, QEL_DT_posMapInfo_struct)

}  // namespace datatypes
}  // namespace positioning
}  // namespace services
}  // namespace qel

#endif  // QEL_SERVICES_POSITIONING_DATATYPES_H
