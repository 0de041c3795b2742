/*
 * Implements the test consumer's cleanup and its blocking call. The destructor ends every
 * subscription made, and call turns the transport's reply callback into a wait bounded by a
 * timeout.
 */
#include "com/testing/test_client.h"

#include "com/runtime/future.h"

namespace zul {
namespace com_testing {

Test_client::Test_client(std::string service, std::string instance,
                         std::shared_ptr<ac::com::runtime::Transport> transport)
    : m_service(std::move(service)), m_instance(std::move(instance)), m_transport(std::move(transport)) {}

Test_client::~Test_client() {
    for (const auto id : m_subscriptions) {
        m_transport->unsubscribe(id);
    }
}

Reply Test_client::call(std::uint16_t method, const Payload& request, std::chrono::milliseconds timeout) {
    // Shared with the callback, so a reply arriving after the timeout still sets a live promise.
    auto promise = std::make_shared<eb::com::Promise<Reply>>();
    auto future = promise->get_future();
    m_transport->call(m_service, m_instance, method, request,
                      [promise](Reply reply) { promise->set_value(std::move(reply)); });
    if (future.wait_for(timeout) != eb::com::future_status::ready) {
        return Reply::platform_error("no reply");
    }
    return future.get();
}

}  // namespace com_testing
}  // namespace zul
