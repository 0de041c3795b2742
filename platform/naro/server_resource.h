#ifndef NARO_SERVER_RESOURCE_H
#define NARO_SERVER_RESOURCE_H

#include "ara/log/logger.h"
#include "ara/rest/uuid.h"
#include "naro/container.h"
#include "naro/server_element.h"
#include "naro/x_object_endpoint.h"

#include <memory>
#include <mutex>
#include <string>

namespace naro {

/// A collection of elements, served at its URI. GET lists the stored
/// objects of its elements under "items" (with "$expand" of 1 or more each
/// element's ToOGM). The router hands POST, PUT and DELETE of an element to
/// the resource's handlers, whose defaults pass them to that element; on the
/// collection itself they answer 405.
class ServerResource : public XObjectEndpoint, public Container<ServerElement> {
public:
    ServerResource(const ara::rest::Uuid& uuid, const ara::rest::Uri& uri, std::string name);
    ~ServerResource() override;

    /// Adds element, not new any more, with this resource as its parent. An
    /// element of the same UUID is replaced in its place.
    void Add(const std::shared_ptr<ServerElement>& element);
    /// Takes the element of that UUID out; false when there is none.
    bool Remove(const ara::rest::Uuid& uuid);

    ara::rest::Route::Upshot OnPost(const ServerRequest& request, ServerReply& reply,
                                    const ara::rest::Matches& matches) override;
    ara::rest::Route::Upshot OnPut(const ServerRequest& request, ServerReply& reply,
                                   const ara::rest::Matches& matches) override;
    ara::rest::Route::Upshot OnDelete(const ServerRequest& request, ServerReply& reply,
                                      const ara::rest::Matches& matches) override;
    /// GET only for the collection itself; what an element takes is its own.
    Methods AllowedMethods(const ServerRequest& request) const override;

    /// The library's logging context.
    ara::log::Logger& GetLogger() const noexcept { return m_logger; }

protected:
    std::string RenderJson(const ServerRequest& request) const override;

    ara::log::Logger& m_logger;

private:
    using Handler = ara::rest::Route::Upshot (XObjectEndpoint::*)(const ServerRequest&, ServerReply&,
                                                                  const ara::rest::Matches&);
    /// Runs handler on the element that matches names: 405 on the collection
    /// itself, 404 for an absent or withdrawn element.
    ara::rest::Route::Upshot ToElement(Handler handler, const ServerRequest& request, ServerReply& reply,
                                       const ara::rest::Matches& matches);
    /// The element that matches names, or none when it is absent or deleted.
    std::shared_ptr<ServerElement> Target(const ara::rest::Matches& matches) const;
};

/// "$expand" of a request URI as a level, 0 when absent or unreadable.
int ExpandLevel(const ara::rest::Uri& uri);

}  // namespace naro

#endif  // NARO_SERVER_RESOURCE_H
