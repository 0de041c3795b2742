#ifndef NARO_SERVER_REQUEST_H
#define NARO_SERVER_REQUEST_H

#include "ara/rest/allocator.h"
#include "ara/rest/header.h"
#include "ara/rest/ogm/object.h"

#include <future>
#include <string>

namespace naro {

/// One request as a handler sees it: head and body text.
class ServerRequest {
public:
    ServerRequest(ara::rest::Header header, std::string body);

    const ara::rest::Header& GetHeader() const noexcept { return m_header; }
    const std::string& GetBody() const noexcept { return m_body; }

    /// The body read as a JSON object when get() is called; get() raises the
    /// reader's InvalidArgumentException for a body that is no JSON object.
    std::future<ara::rest::Pointer<ara::rest::ogm::Object>> GetObject() const;

private:
    ara::rest::Header m_header;
    std::string m_body;
};

}  // namespace naro

#endif  // NARO_SERVER_REQUEST_H
