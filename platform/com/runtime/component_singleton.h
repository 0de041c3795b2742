#ifndef AC_COM_RUNTIME_COMPONENT_SINGLETON_H
#define AC_COM_RUNTIME_COMPONENT_SINGLETON_H

#include "com/runtime/thread_pool.h"
#include "com/runtime/transport.h"

#include <cstddef>
#include <memory>

namespace ac {
namespace com {
namespace runtime {

/// Hands out the binding's shared thread pool, whatever pool number is asked for.
class Thread_pool_factory {
public:
    std::shared_ptr<static_thread_pool> get(std::size_t pool_id);
    std::shared_ptr<static_thread_pool> operator()(std::size_t pool_id) { return get(pool_id); }
};

/// The process's communication component: the shared thread pool (its size
/// from ZUL_COM_POOL_THREADS, default 4) and the transport every proxy and
/// skeleton made afterwards uses (in-process unless replaced).
class Component_singleton {
public:
    static Thread_pool_factory& get_thread_pool_factory();
    static std::shared_ptr<static_thread_pool> thread_pool();
    static std::size_t configured_pool_size();

    static std::shared_ptr<Transport> transport();
    static void set_transport(std::shared_ptr<Transport> transport);
};

}  // namespace runtime
}  // namespace com
}  // namespace ac

#endif  // AC_COM_RUNTIME_COMPONENT_SINGLETON_H
