/*
 * Answers diagnostic data identifier calls at once and logs each one, and stamps out one final
 * class per listed interface. PLOM_DIAG_DATA_IDENTIFIER_IMPLS feeds each (namespace, interface,
 * stem) triple to PLOM_DIAG_DATA_IDENTIFIER_IMPL. That macro derives stem_skel_impl from
 * Answering_data_identifier with the matching interface and skeleton types. Each generated class
 * names itself "<stem>_impl" in its log lines, and withdraws its offer in its own destructor,
 * before the base and skeleton parts go.
 */
#ifndef PLOM_DIAG_DATA_IDENTIFIERS_H
#define PLOM_DIAG_DATA_IDENTIFIERS_H

#include "Adapter/diag/answering_service.h"
#include "Adapter/someip/generated/interfaces/diag/data_identifiers.h"
#include "com/runtime/binding_types.h"
#include "com/runtime/future.h"
#include "com/runtime/instance_id.h"

namespace plom {
namespace diag {

/// A data identifier on instance "1" that logs each call and answers at
/// once: Read with a value-initialised output, Cancel with nothing.
template <typename Interface, typename Skeleton>
class Answering_data_identifier : public Skeleton {
public:
    using Output = typename Interface::Read::Output;

    // The log name is kept as a pointer, not copied, so it must outlive the object; the generated
    // classes pass a string literal.
    explicit Answering_data_identifier(const char* log_name)
        : Skeleton(eb::com::runtime::Instance_id("1"), ac::com::cpp_binding::Method_call_processing_mode::kEvent),
          m_log_name(log_name) {}
    // The final class withdraws the offer first thing in its destructor: no
    // call may run on while any part of the object goes.
    ~Answering_data_identifier() override = default;
    Answering_data_identifier(const Answering_data_identifier&) = delete;
    Answering_data_identifier& operator=(const Answering_data_identifier&) = delete;

    eb::com::Future<void> Cancel(const qel::services::diag::Meta_information& /*meta*/) override {
        // LogCall admits or drops lines per "<log name>: <operation>" text, so a flood of calls
        // shows up as a note with the count left out, not as one line per call.
        LogCall(m_log_name, "Cancel");
        return Answer();
    }
    eb::com::Future<Output> Read(const qel::services::diag::Meta_information& /*meta*/) override {
        LogCall(m_log_name, "Read");
        // The answer never depends on the request: every call reads back the same
        // value-initialised output.
        return Answer(Output{});
    }

    // The generated destructor passes this to WithdrawOffer, which names the service if
    // StopOfferService fails.
    const char* LogName() const { return m_log_name; }

private:
    const char* m_log_name;
};

// X(namespace, interface, class stem): class <stem>_skel_impl, log name "<stem>_impl".
#define PLOM_DIAG_DATA_IDENTIFIER_IMPLS(X)                                                                            \
    X(d_1170, DataIdentifier_TOSKSomeipDataBusServiceNotAvailable,                                                    \
      dataidentifier_tosksomeipdatabusservicenotavailable)                                                            \
    X(d_1171, DataIdentifier_TOSKSomeipDataBusServiceErrorValueReceived,                                              \
      dataidentifier_tosksomeipdatabusserviceerrorvaluereceived)                                                      \
    X(d_1172, DataIdentifier_TOSKSomeipDataBusServiceImplausible, dataidentifier_tosksomeipdatabusserviceimplausible) \
    X(d_1173, DataIdentifier_TOSKNaroHttpDataBusServiceNotAvailable,                                                  \
      dataidentifier_tosknarohttpdatabusservicenotavailable)                                                          \
    X(d_1174, DataIdentifier_TOSKNaroHttpDataBusServiceImplausible,                                                   \
      dataidentifier_tosknarohttpdatabusserviceimplausible)                                                           \
    X(d_1175, DataIdentifier_TOSKNaroHttpDataBusServiceServiceInccorectMissingEncoding,                               \
      dataidentifier_tosknarohttpdatabusserviceserviceinccorectmissingencoding)

// For example, the d_1170 entry yields
// dataidentifier_tosksomeipdatabusservicenotavailable_skel_impl, which uses d_1170's
// DataIdentifier_TOSKSomeipDataBusServiceNotAvailable and its Skeleton.
#define PLOM_DIAG_DATA_IDENTIFIER_IMPL(ns, Interface, stem)                                          \
    class stem##_skel_impl final                                                                     \
        : public Answering_data_identifier<qel::services::diag::ns::Interface,                       \
                                           qel::services::diag::ns::skeleton::Interface##Skeleton> { \
    public:                                                                                          \
        stem##_skel_impl() : Answering_data_identifier(#stem "_impl") {}                             \
        ~stem##_skel_impl() override { WithdrawOffer(*this, LogName()); }                            \
    };

// This expands to six classes, one for each entry, d_1170 to d_1175.
PLOM_DIAG_DATA_IDENTIFIER_IMPLS(PLOM_DIAG_DATA_IDENTIFIER_IMPL)

#undef PLOM_DIAG_DATA_IDENTIFIER_IMPL

}  // namespace diag
}  // namespace plom

#endif  // PLOM_DIAG_DATA_IDENTIFIERS_H
