/*
 * Expands one X-list into six diagnostic data identifier services. Each gets its own namespace
 * under qel::services::diag, holding an interface description and a skeleton. The description
 * carries the name string, the method and event counts, and a nested UDSServiceFailed error with
 * one response code. It also gives each method a type that tells whether that call can decode the
 * error. The skeleton binds method index 0 to Cancel and index 1 to Read, so an implementation
 * derives from it and overrides both pure virtual functions. Meta_information is declared here and
 * in routines.h with the same type, which C++ permits only while both declarations stay identical.
 */
#ifndef QEL_SERVICES_DIAG_DATA_IDENTIFIERS_H
#define QEL_SERVICES_DIAG_DATA_IDENTIFIERS_H

// The six data identifier interfaces: description type with Cancel (index
// 0), Read (index 1) and the error type, and the skeleton whose Cancel and
// Read the implementation overrides.

#include "Adapter/someip/generated/interfaces/diag/uds_service_failed.h"
#include "Adapter/someip/generated/interfaces/service_shape.h"
#include "com/runtime/binding_types.h"
#include "com/runtime/future.h"
#include "com/runtime/instance_id.h"
#include "com/runtime/skeleton.h"
#include "com/serialization/plain.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace qel {
namespace services {
namespace diag {

using Meta_information = std::map<std::string, std::string>;
using Data_identifier_status = std::array<std::uint8_t, 1>;

}  // namespace diag
}  // namespace services
}  // namespace qel

// X(namespace, interface) of every data identifier.
#define QEL_DIAG_DATA_IDENTIFIERS(X)                                     \
    X(d_1170, DataIdentifier_TOSKSomeipDataBusServiceNotAvailable)       \
    X(d_1171, DataIdentifier_TOSKSomeipDataBusServiceErrorValueReceived) \
    X(d_1172, DataIdentifier_TOSKSomeipDataBusServiceImplausible)        \
    X(d_1173, DataIdentifier_TOSKNaroHttpDataBusServiceNotAvailable)     \
    X(d_1174, DataIdentifier_TOSKNaroHttpDataBusServiceImplausible)      \
    X(d_1175, DataIdentifier_TOSKNaroHttpDataBusServiceServiceInccorectMissingEncoding)

// Read's result: a 1-byte array and a byte vector, each after a 4-byte length.
#define QEL_DIAG_READ_OUTPUT(M) \
    M(::qel::services::diag::Data_identifier_status, status) M(std::vector<std::uint8_t>, data)

// Defines the description and skeleton of one identifier; it opens qel::services::diag::ns itself,
// so it must be expanded at global scope. interface_name joins the pieces, e.g. d_1170 gives
// "qel::services::diag::d_1170::DataIdentifier_TOSKSomeipDataBusServiceNotAvailable".
// k_interface_description holds the method count in the upper 16 bits and the event count in the
// lower 16, so 0x00020000 is 2 methods and 0 events, as 0x00050004 is 5 methods and 4 events. With
// N = 1, error code 2 and an empty payload make Read's decoder throw std::out_of_range; any other
// error code yields a null exception pointer.
#define QEL_DIAG_DATA_IDENTIFIER(ns, Interface)                                                                    \
    namespace qel {                                                                                                \
    namespace services {                                                                                           \
    namespace diag {                                                                                               \
    namespace ns {                                                                                                 \
    struct Interface {                                                                                             \
        static const char* interface_name() { return "qel::services::diag::" #ns "::" #Interface; }                \
        static constexpr std::uint32_t k_interface_description = 0x00020000; /* 0 events, 2 methods */             \
        QEL_UDS_SERVICE_FAILED(Interface, 1)                                                                       \
        struct Cancel : ::qel::services::No_application_errors {};                                                 \
        struct Read : ::qel::services::diag::Decodes_application_error<UDSServiceFailed> {                         \
            ZUL_PLAIN_RECORD(Output, false, QEL_DIAG_READ_OUTPUT)                                                  \
        };                                                                                                         \
    };                                                                                                             \
    namespace skeleton {                                                                                           \
    class Interface##Skeleton : public ::ara::com::internal::skeleton::Skeleton<Interface> {                       \
    public:                                                                                                        \
        Interface##Skeleton(::eb::com::runtime::Instance_id instance,                                              \
                            ::ac::com::cpp_binding::Method_call_processing_mode mode)                              \
            : Skeleton(std::move(instance), mode, Interface::k_interface_description),                             \
              m_cancel(impl(), 0, [this](const Meta_information& meta) { return Cancel(meta); }),                  \
              m_read(impl(), 1, [this](const Meta_information& meta) { return Read(meta); }) {}                    \
        virtual ::eb::com::Future<void> Cancel(const Meta_information& meta) = 0;                                  \
        virtual ::eb::com::Future<Interface::Read::Output> Read(const Meta_information& meta) = 0;                 \
                                                                                                                   \
    private:                                                                                                       \
        ::ara::com::internal::skeleton::Method<Interface::Cancel, void(Meta_information)> m_cancel;                \
        ::ara::com::internal::skeleton::Method<Interface::Read, Interface::Read::Output(Meta_information)> m_read; \
    };                                                                                                             \
    }                                                                                                              \
    }                                                                                                              \
    }                                                                                                              \
    }                                                                                                              \
    }

// Instantiates all six identifiers, each with its own UDSServiceFailed type whose what() names its
// interface, e.g. "DataIdentifier_TOSKSomeipDataBusServiceNotAvailable::UDSServiceFailed::2".
// Adding an identifier means adding an X entry. The skeletons find Meta_information through the
// enclosing diag namespace, so that alias has to be declared before this expansion.
QEL_DIAG_DATA_IDENTIFIERS(QEL_DIAG_DATA_IDENTIFIER)

#endif  // QEL_SERVICES_DIAG_DATA_IDENTIFIERS_H
