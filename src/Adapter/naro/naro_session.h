#ifndef ADAPTER_NARO_NARO_SESSION_H
#define ADAPTER_NARO_NARO_SESSION_H

#include "ara/rest/route.h"
#include "ara/rest/uri.h"
#include "naro/server_reply.h"
#include "naro/server_request.h"

#include <functional>
#include <memory>

namespace adapter {
namespace naro {

/// The request that the calling thread is handling, found without passing it
/// down. One current session per thread: the owner, held by whoever started
/// it, ends it; every other session object is a copy that ends nothing.
class Session {
public:
    Session(const ara::rest::Uri& uri, bool owner);
    Session(const Session& other);
    Session& operator=(const Session&) = delete;
    /// The owner also ends the thread's current session.
    virtual ~Session();

    /// The owning session of a new request; empty when the thread already has
    /// a current session, which stays current (logged as an error).
    static std::unique_ptr<Session> StartSession(const ara::rest::Uri& uri);
    /// A copy of the thread's current session; empty when there is none.
    static std::unique_ptr<Session> CurrentSession();

    const ara::rest::Uri& Uri() const noexcept { return m_uri; }

private:
    ara::rest::Uri m_uri;
    bool m_is_owner;

    static thread_local std::unique_ptr<Session> m_current_session;
};

/// Runs request handlers inside a session for the request's URI.
class RequestHandler {
public:
    using Handler = std::function<ara::rest::Route::Upshot(const ::naro::ServerRequest&, ::naro::ServerReply&,
                                                           const ara::rest::Matches&)>;

    /// handler(request, reply, matches) with a session for the request URI;
    /// the session ends when it returns or throws.
    ara::rest::Route::Upshot OnRequest(const ::naro::ServerRequest& request, ::naro::ServerReply& reply,
                                       const ara::rest::Matches& matches, const Handler& handler);
};

}  // namespace naro
}  // namespace adapter

#endif  // ADAPTER_NARO_NARO_SESSION_H
