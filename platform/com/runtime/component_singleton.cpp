/*
 * Keeps one process-wide component, built on first use as a function-local static. It holds the
 * shared thread pool (made lazily), the current transport (in-process until set_transport replaces
 * it) and the pool factory. One mutex guards the pool and the transport. The factory ignores the
 * pool number, so every request yields that same pool.
 */
#include "com/runtime/component_singleton.h"

#include "com/runtime/number_setting.h"

#include <mutex>
#include <string>

namespace ac {
namespace com {
namespace runtime {

namespace {

struct Component {
    std::mutex mutex;
    std::shared_ptr<static_thread_pool> pool;
    std::shared_ptr<Transport> transport{std::make_shared<In_process_transport>()};
    Thread_pool_factory factory;

    // A pool exists here only if thread_pool was called at least once; it is stopped when the
    // static is destroyed at process exit.
    ~Component() {
        if (pool) {
            pool->stop();
        }
    }
};

Component& TheComponent() {
    static Component component;
    return component;
}

}  // namespace

std::shared_ptr<static_thread_pool> Thread_pool_factory::get(std::size_t) {
    return Component_singleton::thread_pool();
}

Thread_pool_factory& Component_singleton::get_thread_pool_factory() {
    return TheComponent().factory;
}

// read_setting already returns the fallback when the setting is unset, so this value_or fallback
// applies only to a refused value: "0" is below the minimum of 1 and so gives 4.
std::size_t Component_singleton::configured_pool_size() {
    return static_cast<std::size_t>(read_setting(k_pool_threads_setting).value_or(k_pool_threads_setting.fallback));
}

std::shared_ptr<static_thread_pool> Component_singleton::thread_pool() {
    auto& component = TheComponent();
    std::lock_guard<std::mutex> lock(component.mutex);
    // The pool size is fixed by the first call; a later change to the setting has no effect on
    // this pool.
    if (!component.pool) {
        component.pool = std::make_shared<static_thread_pool>(configured_pool_size());
    }
    return component.pool;
}

std::shared_ptr<Transport> Component_singleton::transport() {
    auto& component = TheComponent();
    std::lock_guard<std::mutex> lock(component.mutex);
    return component.transport;
}

void Component_singleton::set_transport(std::shared_ptr<Transport> transport) {
    auto& component = TheComponent();
    std::lock_guard<std::mutex> lock(component.mutex);
    component.transport = std::move(transport);
}

}  // namespace runtime
}  // namespace com
}  // namespace ac
