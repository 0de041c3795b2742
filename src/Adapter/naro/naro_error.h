#ifndef ADAPTER_NARO_NARO_ERROR_H
#define ADAPTER_NARO_NARO_ERROR_H

#include "BasicFunctions/model/error_code.h"
#include "naro/server_reply.h"

#include <cstdint>
#include <string>

namespace adapter {
namespace naro {

/// "error_code=(DRRNNPP)" followed by the named parts, for example
/// "error_code=(2020709) resource=(chargingTimers) reason=(InvalidValue) property=(targetSoc)".
std::string ErrorMessage(std::uint32_t code) noexcept;

/// The reason's text; "Unknown error" for 0 and values above 23.
std::string ReasonMessage(basic_functions::error_code::Reason reason) noexcept;

/// The collection name of resources 1-9; empty for every other value.
std::string ResourceName(basic_functions::error_code::Resource resource) noexcept;

/// The JSON name of the property of a resource 1-9 element ("unknown" when
/// the class has no such property); empty for every other resource.
std::string PropertyName(basic_functions::error_code::Resource resource, unsigned char property) noexcept;

/// Answers the request with ErrorMessage(code) and HTTP 409.
void SendError(::naro::ServerReply& reply, std::uint32_t code) noexcept;

}  // namespace naro
}  // namespace adapter

#endif  // ADAPTER_NARO_NARO_ERROR_H
