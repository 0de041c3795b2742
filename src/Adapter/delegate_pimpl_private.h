#ifndef PLOM_DELEGATE_PIMPL_PRIVATE_H
#define PLOM_DELEGATE_PIMPL_PRIVATE_H

// What the delegate's source files share; no other file includes it.

#include "Adapter/delegate_pimpl.h"
#include "async/dispatch_queue.h"

#include <memory>

namespace plom {

struct Delegate_Pimpl::ServerSlot {
    ServerMutex& mutex;
    std::shared_ptr<RestServer>& server;
    const char* server_name;   // as the factory knows it
    const char* service_name;  // in its log lines
    const char* start_failure;
};

namespace delegate {

/// The shared queue, which outlives the delegate.
inline async::IDispatchQueue& Queue() {
    return *async::IDispatchQueue::SharedQueue();
}

}  // namespace delegate

}  // namespace plom

#endif  // PLOM_DELEGATE_PIMPL_PRIVATE_H
