#ifndef NARO_X_OBJECT_ENDPOINT_H
#define NARO_X_OBJECT_ENDPOINT_H

#include "ara/rest/route.h"
#include "naro/server_reply.h"
#include "naro/server_request.h"
#include "naro/server_x_object.h"

#include <string>

namespace naro {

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
}  // namespace text

}  // namespace naro

#endif  // NARO_X_OBJECT_ENDPOINT_H
