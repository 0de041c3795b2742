#ifndef QEL_SERVICES_DIAG_UDS_SERVICE_FAILED_H
#define QEL_SERVICES_DIAG_UDS_SERVICE_FAILED_H

#include "com/dm/types.h"
#include "com/runtime/exceptions.h"
#include "com/serialization/serializer.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <type_traits>
#include <vector>

namespace qel {
namespace services {
namespace diag {

/// The application error of the diagnostic interfaces: error code 2 with
/// `N` UDS response codes as its payload, one byte each, no length field.
/// The interface's own type adds the text of `what`.
template <std::size_t N>
class Uds_service_failed : public ac::com::cpp_binding::Application_error_exception {
public:
    using Code = ac::dm::types::UDSResponseCodeType;
    static constexpr std::uint8_t k_error_code = 2;

    template <typename... Codes,
              typename = std::enable_if_t<sizeof...(Codes) == N && (std::is_same<Codes, Code>::value && ...)>>
    explicit Uds_service_failed(Codes... codes) : m_codes{{codes...}} {}

    /// The codes from the first N bytes of an error payload; fewer bytes throw
    /// std::out_of_range "Read beyond the end of the data buffer".
    explicit Uds_service_failed(const std::vector<std::uint8_t>& payload) {
        ac::com::someip::serialization::Deserializer in(payload.data(), payload.size());
        for (auto& code : m_codes) {
            code = Code{in.read<std::uint8_t>()};
        }
    }

    const std::array<Code, N>& codes() const { return m_codes; }
    std::uint8_t error() const noexcept override { return k_error_code; }
    void serialize(ac::com::someip::serialization::Serializer& out) const override {
        for (const Code code : m_codes) {
            out.write(static_cast<std::uint8_t>(code));
        }
    }

private:
    std::array<Code, N> m_codes{};
};

/// Error decoder of a method that may answer with `Error`.
template <typename Error>
struct Decodes_application_error {
    static std::exception_ptr GetApplicationErrorExceptionPtr(std::uint8_t code,
                                                              const std::vector<std::uint8_t>& payload) {
        if (code != Error::k_error_code) {
            return nullptr;
        }
        return std::make_exception_ptr(Error(payload));
    }
};

}  // namespace diag
}  // namespace services
}  // namespace qel

// The nested error type of interface `Interface` with `N` codes.
#define QEL_UDS_SERVICE_FAILED(Interface, N)                                                      \
    class UDSServiceFailed : public ::qel::services::diag::Uds_service_failed<N> {                \
    public:                                                                                       \
        using Uds_service_failed::Uds_service_failed;                                             \
        const char* what() const noexcept override { return #Interface "::UDSServiceFailed::2"; } \
    };

#endif  // QEL_SERVICES_DIAG_UDS_SERVICE_FAILED_H
