/*
 * Keeps the process-wide default allocator in an atomic so that it may be read and replaced from
 * any thread; it starts as a nothrow new and delete adapter.
 */
#include "ara/rest/allocator.h"

#include <atomic>

namespace ara {
namespace rest {
namespace {

class NewDeleteAllocator final : public Allocator {
public:
    // The nothrow form gives nullptr when memory runs out, as Allocate promises, instead of
    // throwing.
    void* Allocate(std::size_t bytes) noexcept override { return ::operator new(bytes, std::nothrow); }
    void Deallocate(void* block) noexcept override { ::operator delete(block); }
};

NewDeleteAllocator g_new_delete;
std::atomic<Allocator*> g_default{&g_new_delete};

}  // namespace

Allocator* GetDefaultAllocator() noexcept {
    return g_default.load(std::memory_order_acquire);
}

Allocator* SetDefaultAllocator(Allocator* allocator) noexcept {
    return g_default.exchange(allocator, std::memory_order_acq_rel);
}

namespace detail {

void ThrowNoAllocator() {
    throw LogicException("Adapter has no allocator");
}

}  // namespace detail
}  // namespace rest
}  // namespace ara
