#include "naro/x_object_endpoint.h"

#include "ara/rest/serialize/json_serializer.h"
#include "naro/server_resource.h"

#include <new>
#include <utility>

namespace naro {

using ara::rest::Route;

Route::Upshot XObjectEndpoint::OnPost(const ServerRequest& request, ServerReply& reply, const ara::rest::Matches&) {
    return Write(request, reply);
}

Route::Upshot XObjectEndpoint::OnPut(const ServerRequest& request, ServerReply& reply, const ara::rest::Matches&) {
    return Write(request, reply);
}

Route::Upshot XObjectEndpoint::Write(const ServerRequest& request, ServerReply& reply) {
    if (IsDeleted()) {
        reply.SendError(text::kNotFound, 404);
        return Route::Upshot::kAccept;
    }
    const auto body = request.GetObject().get();
    bool accepted = true;
    if (const auto& callback = GetPreUpdateCallback()) {
        accepted = callback(shared_from_this(), *body, reply);
    } else {
        Update(*body);
    }
    if (accepted) {
        Complete(reply);
    }
    return Route::Upshot::kAccept;
}

Route::Upshot XObjectEndpoint::OnDelete(const ServerRequest& request, ServerReply& reply, const ara::rest::Matches&) {
    if (IsDeleted()) {
        reply.SendError(text::kNotFound, 404);
        return Route::Upshot::kAccept;
    }
    if (request.HasBody()) {
        const auto fields = request.GetObject().get();
        bool accepted = true;
        // An accepting callback has refreshed the stored object: a named
        // field may stay (a control's reference whose value was cleared).
        if (const auto& callback = GetPreRemoveFieldCallback()) {
            accepted = callback(shared_from_this(), *fields, reply);
        } else {
            for (const auto& field : fields->GetFields()) {
                RemoveField(field.GetName());
            }
        }
        if (accepted) {
            Complete(reply);
        }
        return Route::Upshot::kAccept;
    }
    bool accepted = true;
    if (const auto& callback = GetPreRemoveCallback()) {
        accepted = callback(shared_from_this(), reply);
    }
    if (accepted) {
        SetDeleted(true);
        if (auto resource = std::dynamic_pointer_cast<ServerResource>(GetParent())) {
            resource->Remove(GetUuid());
        }
        Complete(reply);
    }
    return Route::Upshot::kAccept;
}

void XObjectEndpoint::Complete(ServerReply& reply) {
    // An accepting callback may have answered already (an element delete
    // does); the request keeps that one answer.
    if (!reply.IsSent()) {
        reply.SendSuccess();
    }
}

Route::Upshot XObjectEndpoint::OnGet(const ServerRequest& request, ServerReply& reply, const ara::rest::Matches&) {
    reply.SendSuccess(RenderJson(request));
    return Route::Upshot::kAccept;
}

Methods XObjectEndpoint::AllowedMethods(const ServerRequest&) const {
    using ara::rest::RequestMethod;
    return {RequestMethod::kGet, RequestMethod::kPost, RequestMethod::kPut, RequestMethod::kDelete};
}

std::string Methods::ToString() const {
    using ara::rest::RequestMethod;
    static const std::pair<RequestMethod, const char*> kNames[] = {{RequestMethod::kGet, "GET"},
                                                                   {RequestMethod::kPost, "POST"},
                                                                   {RequestMethod::kPut, "PUT"},
                                                                   {RequestMethod::kDelete, "DELETE"}};
    std::string text;
    for (const auto& [method, name] : kNames) {
        if (Has(method)) {
            text += text.empty() ? name : std::string(", ") + name;
        }
    }
    return text;
}

void SendMethodNotAllowed(ServerReply& reply, Methods allowed) {
    if (!reply.IsSent()) {  // a second answer is dropped, so is its field
        reply.GetHeader().InsertField("Allow", allowed.ToString());
    }
    reply.SendError(text::kMethodNotAllowed, 405);
}

std::string XObjectEndpoint::RenderJson(const ServerRequest&) const {
    const auto object = ToOGM();
    if (!object) {
        throw std::bad_alloc();
    }
    return ara::rest::serialize::JSONSerializer().Serialize(*object);
}

}  // namespace naro
