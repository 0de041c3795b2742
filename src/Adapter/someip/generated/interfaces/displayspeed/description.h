#ifndef QEL_SERVICES_DISPLAYSPEED_DESCRIPTION_H
#define QEL_SERVICES_DISPLAYSPEED_DESCRIPTION_H

#include "Adapter/someip/generated/interfaces/displayspeed/datatypes.h"
#include "Adapter/someip/generated/interfaces/service_shape.h"

#include <cstdint>

// Fields in ASCII order: F(name, event, Get) for read-only, W(name, event,
// Get, Set) for writable fields.
#define QEL_DISPLAYSPEED_FIELDS(F, W) F(speedBlockings, 0, 0) W(speedWarnings, 1, 1, 2) F(speeds, 2, 3)

namespace qel {
namespace services {
namespace displayspeed {

struct DisplaySpeed {
    static const char* interface_name() { return "qel::services::displayspeed::DisplaySpeed"; }
    static constexpr std::uint32_t k_interface_description = 0x00040003;  // 3 events, 4 methods

    QEL_DISPLAYSPEED_FIELDS(QEL_FIELD_DESCRIPTION, QEL_WRITABLE_FIELD_DESCRIPTION)
};

}  // namespace displayspeed
}  // namespace services
}  // namespace qel

#endif  // QEL_SERVICES_DISPLAYSPEED_DESCRIPTION_H
