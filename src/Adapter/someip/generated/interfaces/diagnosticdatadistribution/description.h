#ifndef QEL_SERVICES_DIAGNOSTICDATADISTRIBUTION_DESCRIPTION_H
#define QEL_SERVICES_DIAGNOSTICDATADISTRIBUTION_DESCRIPTION_H

#include "Adapter/someip/generated/interfaces/diagnosticdatadistribution/datatypes.h"
#include "Adapter/someip/generated/interfaces/service_shape.h"
#include "com/serialization/plain.h"

#include <cstdint>

// Fields in ASCII order: F(name, event, Get) for read-only, W(name, event,
// Get, Set) for writable fields.
#define QEL_DIAGNOSTICDATADISTRIBUTION_FIELDS(F, W) F(dataValuesHash, 0, 0)

// Methods: X(name, index, result(arguments)).
#define QEL_DIAGNOSTICDATADISTRIBUTION_METHODS(X)                                                 \
    X(getDiagnosticData, 2, Description::getDiagnosticData::Output(std::uint32_t, std::uint32_t)) \
    X(getDiagnosticDataValues, 1,                                                                 \
      Description::getDiagnosticDataValues::Output(std::uint32_t, const datatypes::DT_ListOfIds&))

namespace qel {
namespace services {
namespace diagnosticdatadistribution {

struct DiagnosticDataDistribution {
    static const char* interface_name() {
        return "qel::services::diagnosticdatadistribution::DiagnosticDataDistribution";
    }
    static constexpr std::uint32_t k_interface_description = 0x00030001;  // 1 event, 3 methods

    QEL_DIAGNOSTICDATADISTRIBUTION_FIELDS(QEL_FIELD_DESCRIPTION, QEL_WRITABLE_FIELD_DESCRIPTION)

#define QEL_DDD_OUTPUT(M) M(datatypes::DT_DiagnosticValuesResultType, result)
    /// Reads data identifiers: (selector, identifiers) -> one result record.
    struct getDiagnosticDataValues : ::qel::services::No_application_errors {
        ZUL_PLAIN_RECORD(Output, false, QEL_DDD_OUTPUT)
    };
    /// Never called; its result is taken to be of the same form.
    struct getDiagnosticData : ::qel::services::No_application_errors {
        ZUL_PLAIN_RECORD(Output, false, QEL_DDD_OUTPUT)
    };
#undef QEL_DDD_OUTPUT
};

}  // namespace diagnosticdatadistribution
}  // namespace services
}  // namespace qel

#endif  // QEL_SERVICES_DIAGNOSTICDATADISTRIBUTION_DESCRIPTION_H
