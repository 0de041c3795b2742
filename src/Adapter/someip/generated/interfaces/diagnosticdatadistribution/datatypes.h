#ifndef QEL_SERVICES_DIAGNOSTICDATADISTRIBUTION_DATATYPES_H
#define QEL_SERVICES_DIAGNOSTICDATADISTRIBUTION_DATATYPES_H

#include "Adapter/someip/generated/interfaces/service_shape.h"
#include "com/serialization/plain.h"
#include "com/serialization/tlv.h"

#include <cstdint>
#include <vector>

namespace qel {
namespace services {
namespace diagnosticdatadistribution {
namespace datatypes {

// M(data id, wire type, type, name) in member order; there is no data id 0.
#define QEL_DT_dataValuesHash_struct(M) \
    M(1, 2, std::uint32_t, hashPart1)   \
    M(2, 2, std::uint32_t, hashPart2)   \
    M(3, 3, std::uint64_t, hashPart3)
ZUL_TLV_RECORD(DT_dataValuesHash_struct, QEL_DT_dataValuesHash_struct)

/// Data identifiers to read. On the wire a record: 4-byte length, then the
/// identifiers as an array with a 4-byte length in bytes, 8 bytes each.
struct DT_ListOfIds : std::vector<std::uint64_t> {
    using std::vector<std::uint64_t>::vector;
    static constexpr bool k_plain_length_field = true;
    template <typename V>
    void visit(V& visitor) const {
        visitor(ids());
    }
    template <typename V>
    void visit(V& visitor) {
        visitor(ids());
    }
    std::vector<std::uint64_t>& ids() { return *this; }
    const std::vector<std::uint64_t>& ids() const { return *this; }
};

QEL_ENUM32(DT_DiagnosticValuesResultType_diagReturnType)

// M(type, name) in wire order, after a 4-byte record length. diagReturnType
// 0 means the read succeeded.
#define QEL_DT_DiagnosticValuesResultType(M)     \
    M(std::uint32_t, value0)                     \
    M(std::uint32_t, value1)                     \
    M(std::uint64_t, value2)                     \
    M(std::uint32_t, value3)                     \
    M(std::vector<std::uint8_t>, diagnosticData) \
    M(DT_DiagnosticValuesResultType_diagReturnType, diagReturnType)
ZUL_PLAIN_RECORD(DT_DiagnosticValuesResultType, true, QEL_DT_DiagnosticValuesResultType)

}  // namespace datatypes
}  // namespace diagnosticdatadistribution
}  // namespace services
}  // namespace qel

#endif  // QEL_SERVICES_DIAGNOSTICDATADISTRIBUTION_DATATYPES_H
