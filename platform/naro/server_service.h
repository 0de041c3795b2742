#ifndef NARO_SERVER_SERVICE_H
#define NARO_SERVER_SERVICE_H

#include "naro/server_resource.h"
#include "naro/version.h"
#include "naro/x_object_endpoint.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace naro {

/// A service: a set of resources served below its URI. GET of the service
/// answers its stored object with "versions" and a reference to each
/// resource under "resources". Writes to it answer 405.
class ServerService : public XObjectEndpoint {
public:
    ServerService(const ara::rest::Uuid& uuid, const ara::rest::Uri& uri, std::string name);
    ~ServerService() override;

    void SetVersions(std::vector<format::Version> versions);
    std::vector<format::Version> GetVersions() const;

    /// Serves resource under its own URI; the service keeps a shared pointer.
    void Add(const std::shared_ptr<ServerResource>& resource);
    /// The resources in the order added.
    std::vector<std::shared_ptr<ServerResource>> GetResources() const;

    ara::rest::Route::Upshot OnPost(const ServerRequest& request, ServerReply& reply,
                                    const ara::rest::Matches& matches) override;
    ara::rest::Route::Upshot OnPut(const ServerRequest& request, ServerReply& reply,
                                   const ara::rest::Matches& matches) override;
    ara::rest::Route::Upshot OnDelete(const ServerRequest& request, ServerReply& reply,
                                      const ara::rest::Matches& matches) override;
    /// GET only: a service is read.
    Methods AllowedMethods(const ServerRequest& request) const override;

protected:
    std::string RenderJson(const ServerRequest& request) const override;

private:
    mutable std::mutex m_service_mutex;  // guards the two lists
    std::vector<format::Version> m_versions;
    std::vector<std::shared_ptr<ServerResource>> m_resources;
};

}  // namespace naro

#endif  // NARO_SERVER_SERVICE_H
