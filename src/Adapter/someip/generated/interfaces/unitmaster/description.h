#ifndef QEL_SERVICES_UNITMASTER_DESCRIPTION_H
#define QEL_SERVICES_UNITMASTER_DESCRIPTION_H

#include "Adapter/someip/generated/interfaces/service_shape.h"
#include "Adapter/someip/generated/interfaces/unitmaster/datatypes.h"

#include <cstdint>

// Fields in ASCII order: F(name, event, Get) for read-only, W(name, event,
// Get, Set) for writable fields.
#define QEL_UNITMASTER_FIELDS(F, W) W(units, 0, 0, 1)

namespace qel {
namespace services {
namespace unitmaster {

struct UnitMaster {
    static const char* interface_name() { return "qel::services::unitmaster::UnitMaster"; }
    static constexpr std::uint32_t k_interface_description = 0x00020001;  // 1 event, 2 methods

    QEL_UNITMASTER_FIELDS(QEL_FIELD_DESCRIPTION, QEL_WRITABLE_FIELD_DESCRIPTION)
};

}  // namespace unitmaster
}  // namespace services
}  // namespace qel

#endif  // QEL_SERVICES_UNITMASTER_DESCRIPTION_H
