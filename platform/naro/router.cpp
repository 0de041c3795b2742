/*
 * Turns a parsed HTTP request into a call on a service, resource or element and builds the answer.
 * Dispatch checks the target and body, builds a ServerRequest, picks the first route whose base is
 * a prefix of the path and whose core holds the next segment as a service, and passes the rest of
 * the path to ServerCore::Handle. Handle refuses requests once a stop has begun, counts each
 * admitted request in flight so that WaitIdle can wait for it, and turns exceptions or silence
 * into a 500. Route walks at most three segments (service, resource, element), and "specification"
 * reads description documents. The core's mutex guards its service list, its stop state and its
 * in-flight count.
 */
#include "naro/router.h"

#include "ara/rest/exceptions.h"
#include "ara/rest/header.h"
#include "ara/rest/serialize/json_serializer.h"
#include "naro/library_log.h"

#include <algorithm>
#include <exception>
#include <string>
#include <utility>

namespace naro {
namespace detail {

namespace {

using ara::rest::RequestMethod;

// The match is exact and case-sensitive, so "PATCH" or "get" map to kUnknown, which Call answers
// with 405.
RequestMethod MethodOf(const std::string& method) {
    if (method == "GET") {
        return RequestMethod::kGet;
    }
    if (method == "POST") {
        return RequestMethod::kPost;
    }
    if (method == "PUT") {
        return RequestMethod::kPut;
    }
    if (method == "DELETE") {
        return RequestMethod::kDelete;
    }
    return RequestMethod::kUnknown;
}

// A method that the transport names but no handler takes (kUnknown) is
// answered 405 with the target's own methods.
ara::rest::Route::Upshot Call(XObjectEndpoint& target, RequestMethod method, const ServerRequest& request,
                              ServerReply& reply, const ara::rest::Matches& matches) {
    switch (method) {
        case RequestMethod::kGet:
            return target.OnGet(request, reply, matches);
        case RequestMethod::kPost:
            return target.OnPost(request, reply, matches);
        case RequestMethod::kPut:
            return target.OnPut(request, reply, matches);
        case RequestMethod::kDelete:
            return target.OnDelete(request, reply, matches);
        default:
            // The Allow list comes from the target's own AllowedMethods for this request; the
            // request counts as handled, so Route does nothing more.
            SendMethodNotAllowed(reply, target.AllowedMethods(request));
            return ara::rest::Route::Upshot::kAccept;
    }
}

/// The segment after an object's path that reads its description document.
const char* const kDocumentSegment = "specification";

/// A description document is only read.
constexpr Methods kDocumentMethods{RequestMethod::kGet};

/// GET answers the object's description document as it stands (404 when it
/// has none); other methods 405.
void SendDocument(const BaseXObject& object, RequestMethod method, ServerReply& reply) {
    if (!kDocumentMethods.Has(method)) {
        SendMethodNotAllowed(reply, kDocumentMethods);
        return;
    }
    const auto spec = object.GetSpecText();
    if (!spec) {
        reply.SendError(text::kNotFound, 404);
        return;
    }
    reply.SendSuccess(*spec);
}

// Any fault not named here, including plain bad syntax, gives the generic "no JSON object" text.
std::string BodyRefusal(ServerRequest::BodyFault fault) {
    switch (fault) {
        case ServerRequest::BodyFault::kTooDeep:
            return "Body is nested deeper than " + std::to_string(ara::rest::serialize::JSONSerializer::kMaxDepth) +
                   " levels";
        case ServerRequest::BodyFault::kNumberOutOfRange:
            return "Body holds a number out of range";
        case ServerRequest::BodyFault::kNameTwice:
            return "Body names a field twice in one object";
        default:
            return "Body is no JSON object";
    }
}

/// The one path segment of a service, or null when its path has more.
const std::string* SegmentOf(const ServerService& service) {
    // A service whose URI has no segment or several, e.g. "/a/b", is never found by FindService
    // and never listed by GetServiceSegments.
    const auto& own = service.GetUri().GetPath().GetSegments();
    return own.size() == 1 ? &own[0] : nullptr;
}

/// The path goes on below base.
bool Below(const std::vector<std::string>& segments, const std::vector<std::string>& base) {
    // The path must be strictly longer, so callers may read segments[base.size()]: with base
    // ["api"], the path ["api","S"] is below it, but ["api"] alone is not.
    return segments.size() > base.size() && std::equal(base.begin(), base.end(), segments.begin());
}

// The URI must have exactly count segments, and they must equal the first count path segments: a
// resource "/S/R" matches ["S","R","<uuid>"] with count 2. The caller must pass at least count
// segments.
bool SameSegments(const ara::rest::Uri& uri, const std::vector<std::string>& segments, std::size_t count) {
    const auto& own = uri.GetPath().GetSegments();
    if (own.size() != count) {
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (own[i] != segments[i]) {
            return false;
        }
    }
    return true;
}

/// Counts a request in flight for as long as it runs.
class InFlight {
public:
    // The caller has already incremented count under mutex; this object only undoes that
    // increment.
    InFlight(std::mutex& mutex, std::condition_variable& idle, std::size_t& count)
        : m_mutex(mutex), m_idle(idle), m_count(count) {}
    // This runs on every exit from Handle, including a throw, so the count returns to zero and
    // WaitIdle is woken.
    ~InFlight() {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (--m_count == 0) {
            m_idle.notify_all();
        }
    }
    InFlight(const InFlight&) = delete;
    InFlight& operator=(const InFlight&) = delete;

private:
    std::mutex& m_mutex;
    std::condition_variable& m_idle;
    std::size_t& m_count;
};

}  // namespace

// A null service is ignored, and duplicates are not checked: a service added twice is listed
// twice.
void ServerCore::Add(const std::shared_ptr<ServerService>& service) {
    if (!service) {
        return;
    }
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_services.push_back(service);
}

// Returns a copy, so callers iterate without holding the lock.
std::vector<std::shared_ptr<ServerService>> ServerCore::GetServices() const {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_services;
}

// This is a linear scan in the order added; the first service with a matching single segment wins.
std::shared_ptr<ServerService> ServerCore::FindService(const std::string& segment) const {
    const std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& service : m_services) {
        const std::string* own = SegmentOf(*service);
        if (own != nullptr && *own == segment) {
            return service;
        }
    }
    return nullptr;
}

std::vector<std::string> ServerCore::GetServiceSegments() const {
    std::vector<std::string> segments;
    const std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& service : m_services) {
        if (const std::string* own = SegmentOf(*service)) {
            segments.push_back(*own);
        }
    }
    return segments;
}

// Does not wait; requests already counted in flight run on, and WaitIdle waits for them.
void ServerCore::BeginStop(Ending ending) noexcept {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_stopping = true;
    m_ending = ending;
}

// Only the flag is cleared; m_ending keeps its value but is read only while stopping.
void ServerCore::Resume() noexcept {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_stopping = false;
}

// The predicate is checked again after every wakeup; on timeout the result is the predicate's
// value, so true means the count reached zero in time.
bool ServerCore::WaitIdle(std::chrono::milliseconds bound) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_idle.wait_for(lock, bound, [this] { return m_in_flight == 0; });
}

void ServerCore::Handle(const std::vector<std::string>& segments, const ServerRequest& request, ServerReply& reply) {
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // The stop check and the increment share one lock. After BeginStop returns, every request
        // not yet counted is refused, and WaitIdle covers every request counted before.
        if (m_stopping) {
            if (m_ending == Ending::kWithdrawal) {
                reply.SendError(text::kNotFound, 404);
            } else {
                reply.SendError(text::kUnavailable, 503);
            }
            return;
        }
        ++m_in_flight;
    }
    // This is constructed after the locked block closes. Its destructor locks m_mutex again, which
    // would deadlock on this non-recursive mutex if the object were destroyed while that block
    // still held the lock.
    const InFlight in_flight(m_mutex, m_idle, m_in_flight);
    const auto& header = request.GetHeader();
    try {
        Route(segments, request, reply);
        // A handler that returns without sending anything is logged, and the client gets a 500.
        if (!reply.IsSent()) {
            LogLibrary(ara::log::LogLevel::kError, "No answer to " + header.GetUri().ToString(false));
            reply.SendError(text::kNoAnswer, 500);
        }
    } catch (const std::exception& error) {
        LogLibrary(ara::log::LogLevel::kError,
                   "Request " + header.GetUri().ToString(false) + " failed: " + error.what());
        // An answer the handler sent before throwing stands; the failure is only logged.
        if (!reply.IsSent()) {
            reply.SendError(text::kNoAnswer, 500);
        }
    } catch (...) {
        LogLibrary(ara::log::LogLevel::kError, "Request " + header.GetUri().ToString(false) + " failed");
        if (!reply.IsSent()) {
            reply.SendError(text::kNoAnswer, 500);
        }
    }
}

void ServerCore::Route(const std::vector<std::string>& segments, const ServerRequest& request, ServerReply& reply) {
    const auto method = request.GetHeader().GetMethod();
    const auto service = segments.empty() ? nullptr : FindService(segments[0]);
    // An empty path also gets a 404, and so does any path longer than three segments, e.g.
    // ["S","R","<uuid>","x"].
    if (!service || segments.size() > 3) {
        reply.SendError(text::kNotFound, 404);
        return;
    }
    const ara::rest::Matches matches(segments);
    if (segments.size() == 1) {
        Call(*service, method, request, reply, matches);
        return;
    }
    // This check runs before the resource lookup, so it wins over a resource whose second segment
    // is "specification".
    if (segments.size() == 2 && segments[1] == kDocumentSegment) {
        SendDocument(*service, method, reply);
        return;
    }
    std::shared_ptr<ServerResource> resource;
    // The first resource in GetResources order whose URI has exactly these two segments is chosen.
    for (const auto& candidate : service->GetResources()) {
        if (SameSegments(candidate->GetUri(), segments, 2)) {
            resource = candidate;
            break;
        }
    }
    if (!resource) {
        reply.SendError(text::kNotFound, 404);
        return;
    }
    if (segments.size() == 2) {
        Call(*resource, method, request, reply, matches);
        return;
    }
    if (segments[2] == kDocumentSegment) {
        SendDocument(*resource, method, reply);
        return;
    }
    // A withdrawn element is gone for every request, before any callback.
    const auto element = resource->FindByUuid(segments[2]);
    if (!element || element->IsDeleted()) {
        reply.SendError(text::kNotFound, 404);
        return;
    }
    // The element reads itself; its writes go through its resource.
    if (method == RequestMethod::kGet || method == RequestMethod::kUnknown) {
        // kUnknown goes to the element as well, so its 405 names the element's own methods; POST,
        // PUT and DELETE on "/S/R/<uuid>" reach the resource's handlers with the uuid in matches.
        Call(*element, method, request, reply, matches);
    } else {
        Call(*resource, method, request, reply, matches);
    }
}

HttpResponse Dispatch(const HttpRequest& in, const std::vector<Route>& routes,
                      const std::vector<StoppedService>& stopped) {
    // Another method is answered 405 by its target, which names its own.
    const auto method = MethodOf(in.method);
    // Only origin-form targets: "/path[?query]".
    if (in.target.empty() || in.target[0] != '/' || in.target.compare(0, 2, "//") == 0) {
        return TextResponse(400, "Bad request target");
    }
    std::optional<ara::rest::Uri> uri;
    try {
        uri = ara::rest::Uri::Builder(in.target).ToUri();
    } catch (const std::exception&) {
        return TextResponse(400, "Bad request target");
    }
    // A fragment is never sent to a server, so a target that carries one is refused.
    if (uri->HasFragment()) {
        return TextResponse(400, "Bad request target");
    }
    ara::rest::Header header(method, *uri);
    for (const auto& field : in.fields) {
        header.InsertField(field.first, field.second);
    }
    // GET and unknown methods ignore their body, so a malformed body on a GET is not refused; the
    // bodies of POST, PUT and DELETE are parsed.
    const bool reads_body = method != RequestMethod::kGet && method != RequestMethod::kUnknown;
    const ServerRequest request(std::move(header), reads_body ? in.body : std::string());
    if (request.HasBodyError()) {
        return TextResponse(400, BodyRefusal(request.GetBodyFault()));
    }
    const auto& segments = request.GetHeader().GetUri().GetPath().GetSegments();
    // Routes are tried in order. A route whose base matches but whose core lacks the service falls
    // through to the next, so servers can share a base and serve different services under it.
    for (const auto& route : routes) {
        if (!Below(segments, route.base)) {
            continue;
        }
        if (!route.core->FindService(segments[route.base.size()])) {
            continue;
        }
        ServerReply reply;
        // Only the segments below the base are passed on: base ["api"] and path ["api","S","R"]
        // give ["S","R"].
        route.core->Handle(
            std::vector<std::string>(segments.begin() + static_cast<std::ptrdiff_t>(route.base.size()), segments.end()),
            request, reply);
        HttpResponse response;
        response.status = reply.GetStatus();
        response.content_type = reply.GetContentType();
        // The body is moved out of the reply, which is discarded after this.
        response.body = reply.TakeBody();
        response.fields = reply.GetHeader().GetFields();
        return response;
    }
    // Not found only once the socket closes: a client takes a 404 for an
    // element deleted, and the elements of a stopped service are not.
    for (const auto& service : stopped) {
        if (Below(segments, service.base) && segments[service.base.size()] == service.segment) {
            return TextResponse(503, text::kUnavailable);
        }
    }
    return TextResponse(404, text::kNotFound);
}

}  // namespace detail
}  // namespace naro
