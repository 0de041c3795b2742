#ifndef ADAPTER_NARO_NARO_SERVER_SERVICE_H
#define ADAPTER_NARO_NARO_SERVER_SERVICE_H

#include "ara/rest/uri.h"
#include "ara/rest/uuid.h"
#include "naro/server_service.h"

#include <string>

namespace adapter {
namespace naro {

/// A REST service of the application: announces version 0.3.0 and can
/// rebuild its resources from the current model.
class ServerService : public ::naro::ServerService {
public:
    ServerService(const ara::rest::Uuid& id, const ara::rest::Uri& uri, const std::string& name);

    /// Refills every resource from the model and subscribes it again.
    virtual void ReloadResources() noexcept = 0;
};

/// Withdraws every element of every resource of service, one resource
/// mutex at a time: each element is marked new and deleted and handed to
/// its parent's post-remove callback (a throw is logged, the walk goes on),
/// then the resource's list is emptied.
void WithdrawElements(::naro::ServerService& service);

}  // namespace naro
}  // namespace adapter

#endif  // ADAPTER_NARO_NARO_SERVER_SERVICE_H
