/*
 * Sets up the application's REST service with its format version, and withdraws the elements of
 * every resource of a service, holding each resource's mutex for its whole walk.
 */
#include "Adapter/naro/naro_server_service.h"

#include "ara/log/log_stream.h"
#include "naro/version.h"
#include "verbatim_texts.h"

#include <mutex>

namespace adapter {
namespace naro {

ServerService::ServerService(const ara::rest::Uuid& id, const ara::rest::Uri& uri, const std::string& name)
    : ::naro::ServerService(id, uri, name) {
    SetVersions({::naro::format::Version(0, 3, 0)});
}

void WithdrawElements(::naro::ServerService& service) {
    for (const auto& resource : service.GetResources()) {
        // Recursive, so a callback that takes this mutex again on the same thread does not block.
        const std::lock_guard<std::recursive_mutex> lock(*resource->GetMutex());
        for (const auto& element : resource->GetElements()) {
            element->SetNew(true);
            element->SetDeleted(true);
            const auto parent = element->GetParent();
            if (parent && parent->GetPostRemoveCallback()) {
                try {
                    parent->GetPostRemoveCallback()(element);
                } catch (...) {
                    ara::log::LogStream stream(ara::log::LogLevel::kError, resource->GetLogger());
                    stream << plom::text::kPostRemoveCallbackThrows;
                    stream.Flush();
                }
            }
        }
        resource->Clear();
    }
}

}  // namespace naro
}  // namespace adapter
