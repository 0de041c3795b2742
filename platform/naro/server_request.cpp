#include "naro/server_request.h"

#include "ara/rest/serialize/json_serializer.h"

#include <utility>

namespace naro {

ServerRequest::ServerRequest(ara::rest::Header header, std::string body)
    : m_header(std::move(header)), m_body(std::move(body)) {}

std::future<ara::rest::Pointer<ara::rest::ogm::Object>> ServerRequest::GetObject() const {
    return std::async(std::launch::deferred,
                      [this] { return ara::rest::serialize::JSONSerializer().Deserialize(m_body); });
}

}  // namespace naro
