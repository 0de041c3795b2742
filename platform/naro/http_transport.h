#ifndef NARO_HTTP_TRANSPORT_H
#define NARO_HTTP_TRANSPORT_H

#include "naro/http_message.h"
#include "naro/settings.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace naro {
namespace detail {

/// A listening socket with its connections and threads.
class Transport {
public:
    virtual ~Transport() = default;
    virtual std::uint16_t GetPort() const noexcept = 0;
    /// Closes the socket and every connection and ends the threads; a
    /// thread still inside a request is left to finish after bound.
    virtual void Shutdown(std::chrono::milliseconds bound) = 0;
};

using RequestHandler = std::function<HttpResponse(const HttpRequest&)>;

/// Opens an HTTP/1.1 listener; throws std::system_error when it cannot.
std::unique_ptr<Transport> OpenHttpTransport(const Settings& settings, const std::string& address, std::uint16_t port,
                                             RequestHandler handler);

/// Reads requests from bytes as a connection would (same parser and limits)
/// and answers each through handler; returns the answers as written.
std::string ServeBytes(const std::string& bytes, const Settings& settings, const RequestHandler& handler);

}  // namespace detail
}  // namespace naro

#endif  // NARO_HTTP_TRANSPORT_H
