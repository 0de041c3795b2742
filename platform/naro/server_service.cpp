/*
 * Serves a service endpoint that holds a version list and its resources under one mutex. Getters
 * copy the lists under the lock, so rendering iterates without holding it. GET answers a clone of
 * the stored object extended with "versions" as strings and "resources" as references that carry
 * only each resource's id, name and uri. POST, PUT and DELETE always answer 405 with GET as the
 * allowed method.
 */
#include "naro/server_service.h"

#include "ara/rest/ogm/array.h"
#include "ara/rest/ogm/value.h"
#include "ara/rest/serialize/json_serializer.h"

#include <utility>

namespace naro {

using ara::rest::Route;

ServerService::ServerService(const ara::rest::Uuid& uuid, const ara::rest::Uri& uri, std::string name)
    : XObjectEndpoint(uuid, uri, std::move(name)) {}

ServerService::~ServerService() = default;

void ServerService::SetVersions(std::vector<format::Version> versions) {
    const std::lock_guard<std::mutex> lock(m_service_mutex);
    m_versions = std::move(versions);
}

std::vector<format::Version> ServerService::GetVersions() const {
    const std::lock_guard<std::mutex> lock(m_service_mutex);
    return m_versions;
}

void ServerService::Add(const std::shared_ptr<ServerResource>& resource) {
    if (!resource) {
        return;
    }
    // The parent is set outside the service mutex. No duplicate check is made, so adding the same
    // resource twice lists it twice.
    resource->SetParent(weak_from_this().lock());
    const std::lock_guard<std::mutex> lock(m_service_mutex);
    m_resources.push_back(resource);
}

std::vector<std::shared_ptr<ServerResource>> ServerService::GetResources() const {
    const std::lock_guard<std::mutex> lock(m_service_mutex);
    return m_resources;
}

Route::Upshot ServerService::OnPost(const ServerRequest& request, ServerReply& reply, const ara::rest::Matches&) {
    SendMethodNotAllowed(reply, AllowedMethods(request));
    return Route::Upshot::kAccept;
}

Route::Upshot ServerService::OnPut(const ServerRequest& request, ServerReply& reply, const ara::rest::Matches&) {
    SendMethodNotAllowed(reply, AllowedMethods(request));
    return Route::Upshot::kAccept;
}

Route::Upshot ServerService::OnDelete(const ServerRequest& request, ServerReply& reply, const ara::rest::Matches&) {
    SendMethodNotAllowed(reply, AllowedMethods(request));
    return Route::Upshot::kAccept;
}

Methods ServerService::AllowedMethods(const ServerRequest&) const {
    return {ara::rest::RequestMethod::kGet};
}

std::string ServerService::RenderJson(const ServerRequest&) const {
    auto* allocator = ara::rest::GetDefaultAllocator();
    // Cloned so that adding fields leaves the stored object unchanged.
    auto object = GetOGM()->Clone(allocator);
    auto versions = ara::rest::MakePointer<ara::rest::ogm::Array>(allocator);
    for (const auto& version : GetVersions()) {
        versions->Append(ara::rest::MakePointer<ara::rest::ogm::String>(allocator, version.ToString()));
    }
    object->SetField("versions", std::move(versions));
    auto resources = ara::rest::MakePointer<ara::rest::ogm::Array>(allocator);
    for (const auto& resource : GetResources()) {
        auto reference = ara::rest::MakePointer<ara::rest::ogm::Object>(allocator);
        // A field missing from a resource's object is left out of its reference rather than
        // written as null.
        for (const char* name : {"id", "name", "uri"}) {
            if (const auto* field = resource->GetOGM()->FindField(name)) {
                reference->AddField(name, ara::rest::ogm::Clone(field->GetValue(), allocator));
            }
        }
        resources->Append(std::move(reference));
    }
    object->SetField("resources", std::move(resources));
    return ara::rest::serialize::JSONSerializer().Serialize(*object);
}

}  // namespace naro
