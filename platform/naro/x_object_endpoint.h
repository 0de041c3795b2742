#ifndef NARO_X_OBJECT_ENDPOINT_H
#define NARO_X_OBJECT_ENDPOINT_H

#include "ara/rest/header.h"
#include "ara/rest/route.h"
#include "naro/server_reply.h"
#include "naro/server_request.h"
#include "naro/server_x_object.h"

#include <initializer_list>
#include <string>

namespace naro {

/// A set of the four request methods an object may take.
class Methods {
public:
    constexpr Methods(std::initializer_list<ara::rest::RequestMethod> methods) noexcept {
        for (const auto method : methods) {
            m_bits |= Bit(method);
        }
    }
    constexpr bool Has(ara::rest::RequestMethod method) const noexcept { return (m_bits & Bit(method)) != 0; }
    /// The value of an Allow field: "GET, POST, PUT, DELETE" or a part of it.
    std::string ToString() const;

private:
    static constexpr unsigned Bit(ara::rest::RequestMethod method) noexcept {
        return 1u << static_cast<unsigned>(method);
    }

    unsigned m_bits{0};
};

/// An object that answers requests. The defaults are those of an element:
/// GET answers ToOGM(); POST and PUT run the pre-update callback (without
/// one, the body is merged into the stored object); DELETE with a body runs
/// the pre-remove-field callback (without one, those fields are removed from
/// the stored object), without a body the pre-remove callback and takes the
/// element out of its resource. A callback that accepts a write or a field
/// delete keeps the stored object up to date itself. An
/// accepted request that the callback left unanswered is answered 200; one
/// that it answered keeps that answer. A deleted object answers 404 and runs no callback.
class XObjectEndpoint : public ServerXObject {
public:
    using ServerXObject::ServerXObject;

    virtual ara::rest::Route::Upshot OnPost(const ServerRequest& request, ServerReply& reply,
                                            const ara::rest::Matches& matches);
    virtual ara::rest::Route::Upshot OnPut(const ServerRequest& request, ServerReply& reply,
                                           const ara::rest::Matches& matches);
    virtual ara::rest::Route::Upshot OnDelete(const ServerRequest& request, ServerReply& reply,
                                              const ara::rest::Matches& matches);
    virtual ara::rest::Route::Upshot OnGet(const ServerRequest& request, ServerReply& reply,
                                           const ara::rest::Matches& matches);

    /// The methods this object takes at the request's target, which a 405
    /// names in its Allow field: all four for an element.
    virtual Methods AllowedMethods(const ServerRequest& request) const;

protected:
    /// The JSON text a GET of this object answers; ToOGM() unless overridden.
    virtual std::string RenderJson(const ServerRequest& request) const;

private:
    ara::rest::Route::Upshot Write(const ServerRequest& request, ServerReply& reply);
    /// Answers an accepted request 200 unless its callback answered it.
    static void Complete(ServerReply& reply);
};

/// Texts of the library's own answers.
namespace text {
constexpr const char* kNotFound = "Not found";
constexpr const char* kMethodNotAllowed = "Method not allowed";
constexpr const char* kNoAnswer = "Internal server error";
constexpr const char* kUnavailable = "Service unavailable";
}  // namespace text

/// Answers 405 with an Allow field naming allowed.
void SendMethodNotAllowed(ServerReply& reply, Methods allowed);

}  // namespace naro

#endif  // NARO_X_OBJECT_ENDPOINT_H
