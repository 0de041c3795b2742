/*
 * Keeps, per thread, the session of the request being handled. StartSession stores a non-owning
 * session in a thread-local slot and hands the caller an owning one. Destroying the owning session
 * clears the slot, and CurrentSession returns copies of the slot's session.
 * RequestHandler::OnRequest starts a session before it calls the handler.
 */
#include "Adapter/naro/naro_session.h"

#include "ara/rest/allocator.h"
#include "logger.h"

namespace adapter {
namespace naro {

// Each thread has its own slot, so sessions on different server threads never see each other.
thread_local std::unique_ptr<Session> Session::m_current_session;

Session::Session(const ara::rest::Uri& uri, bool owner)
    : m_uri(uri, ara::rest::GetDefaultAllocator()), m_is_owner(owner) {}

// The copy keeps the ownership flag of other. Copies made by CurrentSession come from the stored
// session, so they own nothing.
Session::Session(const Session& other)
    : m_uri(other.m_uri, ara::rest::GetDefaultAllocator()), m_is_owner(other.m_is_owner) {}

Session::~Session() {
    if (m_is_owner) {
        // The stored session is made with owner false, so resetting it here does not run this
        // branch again.
        m_current_session.reset();
    }
}

std::unique_ptr<Session> Session::StartSession(const ara::rest::Uri& uri) {
    if (m_current_session) {
        PLOM_LOG(plom::log::LogLevel::kError)
            << "A Session on this Thread allready exist: (" << m_current_session->Uri().ToString(false)
            << ") new uri: (" << uri.ToString(false) << ")";
        return nullptr;
    }
    m_current_session = std::make_unique<Session>(uri, false);
    return std::make_unique<Session>(uri, true);
}

std::unique_ptr<Session> Session::CurrentSession() {
    if (!m_current_session) {
        return nullptr;
    }
    return std::make_unique<Session>(*m_current_session);
}

ara::rest::Route::Upshot RequestHandler::OnRequest(const ::naro::ServerRequest& request, ::naro::ServerReply& reply,
                                                   const ara::rest::Matches& matches, const Handler& handler) {
    // The named local lives until the handler returns or throws. If the thread already has a
    // session, this is empty and the handler still runs.
    const std::unique_ptr<Session> session = Session::StartSession(request.GetHeader().GetUri());
    return handler(request, reply, matches);
}

}  // namespace naro
}  // namespace adapter
