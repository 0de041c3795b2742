#ifndef QEL_SERVICES_POSITIONING_DESCRIPTION_H
#define QEL_SERVICES_POSITIONING_DESCRIPTION_H

#include "Adapter/someip/generated/interfaces/positioning/datatypes.h"
#include "Adapter/someip/generated/interfaces/service_shape.h"

#include <cstdint>

// Fields in ASCII order: F(name, event, Get) for read-only, W(name, event,
// Get, Set) for writable fields.
#define QEL_POSITIONING_FIELDS(F, W) F(posMapInfo, 0, 0) F(positions, 1, 1)

namespace qel {
namespace services {
namespace positioning {

struct Positioning {
    static const char* interface_name() { return "qel::services::positioning::Positioning"; }
    static constexpr std::uint32_t k_interface_description = 0x00020002;  // 2 events, 2 methods

    QEL_POSITIONING_FIELDS(QEL_FIELD_DESCRIPTION, QEL_WRITABLE_FIELD_DESCRIPTION)
};

}  // namespace positioning
}  // namespace services
}  // namespace qel

#endif  // QEL_SERVICES_POSITIONING_DESCRIPTION_H
