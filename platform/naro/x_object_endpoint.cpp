#include "naro/x_object_endpoint.h"

#include "ara/rest/serialize/json_serializer.h"
#include "naro/server_resource.h"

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
        reply.SendSuccess();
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
        if (const auto& callback = GetPreRemoveFieldCallback()) {
            accepted = callback(shared_from_this(), *fields, reply);
        }
        if (accepted) {
            for (const auto& field : fields->GetFields()) {
                RemoveField(field.GetName());
            }
            reply.SendSuccess();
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
        reply.SendSuccess();
    }
    return Route::Upshot::kAccept;
}

Route::Upshot XObjectEndpoint::OnGet(const ServerRequest& request, ServerReply& reply, const ara::rest::Matches&) {
    const auto object = Render(request);
    if (!object) {
        reply.SendError(text::kNoAnswer, 500);
        return Route::Upshot::kAccept;
    }
    reply.SendSuccess(ara::rest::serialize::JSONSerializer().Serialize(*object));
    return Route::Upshot::kAccept;
}

ara::rest::Pointer<ara::rest::ogm::Object> XObjectEndpoint::Render(const ServerRequest&) const {
    return ToOGM();
}

}  // namespace naro
