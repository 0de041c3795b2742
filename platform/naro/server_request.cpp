/*
 * Parses the request body into a JSON object once, at construction. It keeps either that object or
 * the exception that stopped the parse, sorted into a BodyFault, and GetObject later hands back
 * one or the other through an already-ready future.
 */
#include "naro/server_request.h"

#include "ara/rest/serialize/json_serializer.h"

#include <utility>

namespace naro {

ServerRequest::ServerRequest(ara::rest::Header header, std::string body)
    : m_header(std::move(header)), m_body(std::move(body)) {
    // An empty body skips the parser and stands for an empty object, so HasBodyError stays false.
    if (m_body.empty()) {
        m_object = std::make_shared<const ara::rest::ogm::Object>();
        return;
    }
    try {
        m_object = ara::rest::serialize::JSONSerializer().Deserialize(m_body);
    } catch (const ara::rest::serialize::LimitException& error) {
        m_error = std::current_exception();
        // Any limit other than depth counts as a number out of range.
        m_fault = error.GetLimit() == ara::rest::serialize::LimitException::Limit::kDepth
                      ? BodyFault::kTooDeep
                      : BodyFault::kNumberOutOfRange;
    } catch (const ara::rest::serialize::DuplicateNameException&) {
        m_error = std::current_exception();
        m_fault = BodyFault::kNameTwice;
    } catch (...) {
        m_error = std::current_exception();
        m_fault = BodyFault::kNoObject;
    }
}

std::future<ara::rest::Pointer<ara::rest::ogm::Object>> ServerRequest::GetObject() const {
    std::promise<ara::rest::Pointer<ara::rest::ogm::Object>> promise;
    if (m_error) {
        promise.set_exception(m_error);
    } else {
        try {
            // Each call clones the shared object, so a handler may change its copy freely; a
            // failing clone reaches the caller through get().
            promise.set_value(m_object->Clone());
        } catch (...) {
            promise.set_exception(std::current_exception());
        }
    }
    return promise.get_future();
}

}  // namespace naro
