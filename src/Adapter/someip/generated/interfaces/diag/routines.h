/*
 * Expands one X-list into three diagnostic routine services, each with a description and a
 * skeleton in its own namespace under qel::services::diag, built like the data identifier services
 * but with four methods. Cancel takes only the meta information and decodes no application error.
 * RequestResults, Start and Stop decode UDSServiceFailed, which here carries three UDS response
 * codes. Start is the only method with a payload argument, the three-byte Routine_start_argument,
 * and RequestResults is the only one returning data. Meta_information repeats the alias in
 * data_identifiers.h, so both must keep the same type for the two headers to be included together.
 */
#ifndef QEL_SERVICES_DIAG_ROUTINES_H
#define QEL_SERVICES_DIAG_ROUTINES_H

// The three routine interfaces: description type with Cancel (index 0),
// RequestResults (1), Start (2), Stop (3) and the error type, and the
// skeleton whose four methods the implementation overrides.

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

namespace qel {
namespace services {
namespace diag {

using Meta_information = std::map<std::string, std::string>;
using Routine_start_argument = std::array<unsigned char, 3>;

}  // namespace diag
}  // namespace services
}  // namespace qel

// X(namespace, interface) of every routine.
#define QEL_DIAG_ROUTINES(X)                              \
    X(r_0300, RoutineService_ToskResetChargingStatistics) \
    X(r_0301, RoutineService_ToskResetChargingProfiles)   \
    X(r_0302, RoutineService_ToskResetChargingTimers)

// M(type, name) list handed to ZUL_PLAIN_RECORD for RequestResults::Output: a single std::uint8_t
// named result. Adding an entry changes the reply that every RequestResults override must build.
#define QEL_DIAG_REQUEST_RESULTS_OUTPUT(M) M(std::uint8_t, result)

// Defines one routine's description and skeleton and opens its own namespaces, so it is expanded
// at global scope. 0x00040000 puts 4 methods in the upper 16 bits and 0 events in the lower 16.
// QEL_UDS_SERVICE_FAILED(Interface, 3) makes the error hold three codes. With error code 2, a
// payload of 3 or more bytes yields a UDSServiceFailed built from its first three bytes, and a
// shorter one throws std::out_of_range. Other codes yield a null exception pointer. The
// constructor binds indices 0 to 3 to Cancel, RequestResults, Start and Stop, and its initializers
// follow the members' declaration order.
#define QEL_DIAG_ROUTINE(ns, Interface)                                                                                \
    namespace qel {                                                                                                    \
    namespace services {                                                                                               \
    namespace diag {                                                                                                   \
    namespace ns {                                                                                                     \
    struct Interface {                                                                                                 \
        static const char* interface_name() { return "qel::services::diag::" #ns "::" #Interface; }                    \
        static constexpr std::uint32_t k_interface_description = 0x00040000; /* 0 events, 4 methods */                 \
        QEL_UDS_SERVICE_FAILED(Interface, 3)                                                                           \
        struct Cancel : ::qel::services::No_application_errors {};                                                     \
        struct RequestResults : ::qel::services::diag::Decodes_application_error<UDSServiceFailed> {                   \
            ZUL_PLAIN_RECORD(Output, false, QEL_DIAG_REQUEST_RESULTS_OUTPUT)                                           \
        };                                                                                                             \
        struct Start : ::qel::services::diag::Decodes_application_error<UDSServiceFailed> {};                          \
        struct Stop : ::qel::services::diag::Decodes_application_error<UDSServiceFailed> {};                           \
    };                                                                                                                 \
    namespace skeleton {                                                                                               \
    class Interface##Skeleton : public ::ara::com::internal::skeleton::Skeleton<Interface> {                           \
    public:                                                                                                            \
        Interface##Skeleton(::eb::com::runtime::Instance_id instance,                                                  \
                            ::ac::com::cpp_binding::Method_call_processing_mode mode)                                  \
            : Skeleton(std::move(instance), mode, Interface::k_interface_description),                                 \
              m_cancel(impl(), 0, [this](const Meta_information& meta) { return Cancel(meta); }),                      \
              m_request_results(impl(), 1, [this](const Meta_information& meta) { return RequestResults(meta); }),     \
              m_start(impl(), 2,                                                                                       \
                      [this](const Meta_information& meta, const Routine_start_argument& argument) {                   \
                          return Start(meta, argument);                                                                \
                      }),                                                                                              \
              m_stop(impl(), 3, [this](const Meta_information& meta) { return Stop(meta); }) {}                        \
        virtual ::eb::com::Future<void> Cancel(const Meta_information& meta) = 0;                                      \
        virtual ::eb::com::Future<Interface::RequestResults::Output> RequestResults(const Meta_information& meta) = 0; \
        virtual ::eb::com::Future<void> Start(const Meta_information& meta,                                            \
                                              const Routine_start_argument& argument) = 0;                             \
        virtual ::eb::com::Future<void> Stop(const Meta_information& meta) = 0;                                        \
                                                                                                                       \
    private:                                                                                                           \
        ::ara::com::internal::skeleton::Method<Interface::Cancel, void(Meta_information)> m_cancel;                    \
        ::ara::com::internal::skeleton::Method<Interface::RequestResults,                                              \
                                               Interface::RequestResults::Output(Meta_information)>                    \
            m_request_results;                                                                                         \
        ::ara::com::internal::skeleton::Method<Interface::Start, void(Meta_information, Routine_start_argument)>       \
            m_start;                                                                                                   \
        ::ara::com::internal::skeleton::Method<Interface::Stop, void(Meta_information)> m_stop;                        \
    };                                                                                                                 \
    }                                                                                                                  \
    }                                                                                                                  \
    }                                                                                                                  \
    }                                                                                                                  \
    }

// Instantiates the three routines, e.g.
// qel::services::diag::r_0300::skeleton::RoutineService_ToskResetChargingStatisticsSkeleton, whose
// error what() reads "RoutineService_ToskResetChargingStatistics::UDSServiceFailed::2". Each
// skeleton passes Start's Routine_start_argument straight to the override. That alias, like
// Meta_information, is found through the enclosing diag namespace, so both must be declared above
// this expansion.
QEL_DIAG_ROUTINES(QEL_DIAG_ROUTINE)

#endif  // QEL_SERVICES_DIAG_ROUTINES_H
