#ifndef NARO_HTTP_MESSAGE_H
#define NARO_HTTP_MESSAGE_H

#include <string>
#include <utility>
#include <vector>

namespace naro {
namespace detail {

/// A request as the transport read it.
struct HttpRequest {
    std::string method;
    std::string target;
    std::vector<std::pair<std::string, std::string>> fields;
    std::string body;
};

/// The answer the transport writes.
struct HttpResponse {
    unsigned status{500};
    std::string content_type{"text/plain"};  // empty: no Content-Type field
    std::vector<std::pair<std::string, std::string>> fields;
    std::string body;
};

/// A short plain-text answer of the library's own.
inline HttpResponse TextResponse(unsigned status, std::string text) {
    HttpResponse response;
    response.status = status;
    response.body = std::move(text);
    return response;
}

}  // namespace detail
}  // namespace naro

#endif  // NARO_HTTP_MESSAGE_H
