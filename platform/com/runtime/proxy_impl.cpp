#include "com/runtime/proxy_impl.h"

#include "com/runtime/component_singleton.h"

namespace ac {
namespace com {
namespace cpp_binding {

struct Find_service_handle::State {
    State(std::string service_name, eb::com::runtime::Instance_id pattern, proxy::Find_handler find_handler,
          std::shared_ptr<runtime::Transport> bus)
        : service(std::move(service_name)),
          instance(std::move(pattern)),
          handler(std::move(find_handler)),
          transport(std::move(bus)),
          strand(runtime::Component_singleton::thread_pool()) {}

    // When the last handle goes: no new run starts, and one in progress on
    // another thread is waited for.
    void close() {
        transport->stop_find(search);
        gate.close_and_wait();
    }

    // One run per change, on the search's strand, with the instances offered when it runs.
    void schedule() {
        std::weak_ptr<State> weak = self;
        strand.post([weak] {
            if (auto state = weak.lock()) {
                state->run();
            }
        });
    }

    void run() {
        runtime::Handler_gate::Pass pass(gate);
        if (!pass) {
            return;
        }
        std::vector<proxy::Handle_type> handles;
        for (auto& id : transport->offered_instances(service, instance)) {
            handles.emplace_back(service, std::move(id), transport);
        }
        handler(std::move(handles));
    }

    const std::string service;
    const eb::com::runtime::Instance_id instance;
    const proxy::Find_handler handler;
    const std::shared_ptr<runtime::Transport> transport;
    runtime::Strand strand;
    runtime::Handler_gate gate;
    std::uint64_t search{0};
    std::weak_ptr<State> self;
};

namespace proxy {

Find_service_handle start_find_service(const std::string& service, Find_handler handler,
                                       const eb::com::runtime::Instance_id& instance, runtime::Trace_logger& logger) {
    auto state = std::make_shared<Find_service_handle::State>(service, instance, std::move(handler),
                                                              runtime::Component_singleton::transport());
    state->self = state;
    std::weak_ptr<Find_service_handle::State> weak = state;
    state->search = state->transport->start_find(service, [weak] {
        if (auto alive = weak.lock()) {
            alive->schedule();
        }
    });
    logger.trace(ara::log::LogLevel::kInfo, "Find_service_started",
                 {{"service", service}, {"instance", instance.to_string()}});
    state->schedule();
    // The handles share their own count: the search ends with the last of
    // them, even while a run still holds the state.
    std::shared_ptr<Find_service_handle::State> handle(state.get(),
                                                       [state](Find_service_handle::State*) { state->close(); });
    return Find_service_handle(std::move(handle));
}

}  // namespace proxy
}  // namespace cpp_binding
}  // namespace com
}  // namespace ac
