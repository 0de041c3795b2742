#ifndef NARO_SERVER_REQUEST_H
#define NARO_SERVER_REQUEST_H

#include "ara/rest/allocator.h"
#include "ara/rest/header.h"
#include "ara/rest/ogm/object.h"

#include <cstdint>
#include <exception>
#include <future>
#include <memory>
#include <string>

namespace naro {

/// One request as a handler sees it: head and body. The body is read as a
/// JSON object once, when the request is made.
class ServerRequest {
public:
    /// What is wrong with a body that is refused.
    enum class BodyFault : std::uint8_t { kNone, kNoObject, kTooDeep, kNumberOutOfRange, kNameTwice };

    /// An empty body reads as an empty object.
    ServerRequest(ara::rest::Header header, std::string body);

    const ara::rest::Header& GetHeader() const noexcept { return m_header; }
    const std::string& GetBody() const noexcept { return m_body; }
    bool HasBody() const noexcept { return !m_body.empty(); }
    /// True when the body is no JSON object; GetObject then raises why.
    bool HasBodyError() const noexcept { return m_error != nullptr; }
    BodyFault GetBodyFault() const noexcept { return m_fault; }

    /// A ready future of a copy of the body object; get() raises the
    /// reader's InvalidArgumentException for a body that is no JSON object.
    std::future<ara::rest::Pointer<ara::rest::ogm::Object>> GetObject() const;

private:
    ara::rest::Header m_header;
    std::string m_body;
    std::shared_ptr<const ara::rest::ogm::Object> m_object;
    std::exception_ptr m_error;
    BodyFault m_fault{BodyFault::kNone};
};

}  // namespace naro

#endif  // NARO_SERVER_REQUEST_H
