#ifndef QEL_SERVICES_CHARGINGMANAGEMENTCORE_CHARGING_MANAGEMENT_CORE_H
#define QEL_SERVICES_CHARGINGMANAGEMENTCORE_CHARGING_MANAGEMENT_CORE_H

#include "Adapter/someip/generated/chargingmanagementcore/datatypes.h"

#include <cstdint>
#include <exception>
#include <vector>

namespace qel {
namespace services {
namespace chargingmanagementcore {

/// The service description: one nested type per field with its Notify, Get
/// and (writable fields) Set. No application errors are defined.
struct ChargingManagementCore {
    static const char* interface_name() { return "qel::services::chargingmanagementcore::ChargingManagementCore"; }
    static constexpr std::uint32_t k_interface_description = 0x0012000D;  // 13 events, 18 methods

    struct No_application_errors {
        static std::exception_ptr GetApplicationErrorExceptionPtr(unsigned char, const std::vector<unsigned char>&) {
            return nullptr;
        }
    };

#define QEL_CMC_FIELD(name)                                            \
    struct name {                                                      \
        using value_type = std::vector<datatypes::DT_##name##_struct>; \
        struct Notify {};                                              \
        struct Get : No_application_errors {};                         \
    };
#define QEL_CMC_WRITABLE_FIELD(name)                                   \
    struct name {                                                      \
        using value_type = std::vector<datatypes::DT_##name##_struct>; \
        struct Notify {};                                              \
        struct Get : No_application_errors {};                         \
        struct Set : No_application_errors {};                         \
    };
    QEL_CMC_FIELD(chargingPlugs)
    QEL_CMC_FIELD(chargingProcessInformation)
    QEL_CMC_FIELD(immediateActions)
    QEL_CMC_FIELD(immediateChargingOptions)
    QEL_CMC_FIELD(notificationMarkers)
    QEL_CMC_FIELD(notifications)
    QEL_CMC_FIELD(oruUpdateApprovals)
    QEL_CMC_WRITABLE_FIELD(pastErrorInformation)
    QEL_CMC_WRITABLE_FIELD(resetToFactoryData)
    QEL_CMC_WRITABLE_FIELD(switchControls)
    QEL_CMC_WRITABLE_FIELD(valueControls)
    QEL_CMC_FIELD(valueIndications)
    QEL_CMC_WRITABLE_FIELD(views)
#undef QEL_CMC_FIELD
#undef QEL_CMC_WRITABLE_FIELD
};

}  // namespace chargingmanagementcore
}  // namespace services
}  // namespace qel

#endif  // QEL_SERVICES_CHARGINGMANAGEMENTCORE_CHARGING_MANAGEMENT_CORE_H
