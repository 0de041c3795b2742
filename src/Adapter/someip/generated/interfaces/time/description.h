#ifndef QEL_SERVICES_TIME_DESCRIPTION_H
#define QEL_SERVICES_TIME_DESCRIPTION_H

#include "Adapter/someip/generated/interfaces/service_shape.h"
#include "Adapter/someip/generated/interfaces/time/datatypes.h"

#include <cstdint>

// Fields in ASCII order: F(name, event, Get) for read-only, W(name, event,
// Get, Set) for writable fields.
#define QEL_TIME_FIELDS(F, W) W(timeSettings, 0, 0, 1) W(times, 1, 2, 3)

namespace qel {
namespace services {
namespace time {

struct Time {
    static const char* interface_name() { return "qel::services::time::Time"; }
    static constexpr std::uint32_t k_interface_description = 0x00040002;  // 2 events, 4 methods

    QEL_TIME_FIELDS(QEL_FIELD_DESCRIPTION, QEL_WRITABLE_FIELD_DESCRIPTION)
};

}  // namespace time
}  // namespace services
}  // namespace qel

#endif  // QEL_SERVICES_TIME_DESCRIPTION_H
