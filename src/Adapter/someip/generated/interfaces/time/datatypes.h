#ifndef QEL_SERVICES_TIME_DATATYPES_H
#define QEL_SERVICES_TIME_DATATYPES_H

#include "Adapter/someip/generated/interfaces/service_shape.h"
#include "com/serialization/tlv.h"

#include <array>
#include <cstdint>
#include <string>

namespace qel {
namespace services {
namespace time {
namespace datatypes {

using Uuid = std::array<unsigned char, 16>;

QEL_ENUM32(DT_Time_times_type)
QEL_ENUM32(DT_Time_timeSettings_value2)

// Records: M(data id, wire type, type, name) in member order, which is the
// order of the tag table and of every visit.

#define QEL_DT_times_struct(M)           \
    M(0, 2, DT_Time_times_type, type)    \
    M(1, 7, std::string, value1)         \
    M(2, 3, std::uint64_t, value2)       \
    M(3, 7, std::string, timeZoneOffset) \
    M(4, 3, std::uint64_t, unixTime)     \
    M(5, 2, std::uint32_t, value5)
ZUL_TLV_RECORD(DT_times_struct, QEL_DT_times_struct)

#define QEL_DT_timeSettings_struct(M)            \
    M(0, 7, Uuid, value0)                        \
    M(1, 0, bool, value1)                        \
    M(2, 2, DT_Time_timeSettings_value2, value2) \
    M(3, 2, std::int32_t, value3)
ZUL_TLV_RECORD(DT_timeSettings_struct, QEL_DT_timeSettings_struct)

}  // namespace datatypes
}  // namespace time
}  // namespace services
}  // namespace qel

#endif  // QEL_SERVICES_TIME_DATATYPES_H
