#ifndef ARA_REST_ALLOCATOR_H
#define ARA_REST_ALLOCATOR_H

#include "ara/rest/exceptions.h"

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace ara {
namespace rest {

/// Memory for the REST types. Blocks are aligned for any standard type.
class Allocator {
public:
    virtual ~Allocator() = default;
    /// A block of at least `bytes` bytes, or nullptr when no memory is left.
    virtual void* Allocate(std::size_t bytes) noexcept = 0;
    /// Returns a block that Allocate gave.
    virtual void Deallocate(void* block) noexcept = 0;

protected:
    Allocator() = default;
    Allocator(const Allocator&) = default;
    Allocator& operator=(const Allocator&) = default;
};

/// The process-wide allocator (global new and delete unless replaced); may be
/// nullptr after SetDefaultAllocator(nullptr).
Allocator* GetDefaultAllocator() noexcept;

/// Replaces the process-wide allocator and returns the one before. The
/// allocator must outlive every object made with it.
Allocator* SetDefaultAllocator(Allocator* allocator) noexcept;

/// Destroys an object made by MakePointer and hands its block back.
class PointerDeleter {
public:
    PointerDeleter() noexcept = default;
    explicit PointerDeleter(Allocator* allocator) noexcept : m_allocator(allocator) {}

    template <typename T>
    void operator()(T* object) const noexcept {
        // The block starts at the most derived object, which need not be
        // where a base class pointer points.
        void* block = MostDerived(object);
        object->~T();
        m_allocator->Deallocate(block);
    }

private:
    template <typename T>
    static void* MostDerived(T* object) noexcept {
        if constexpr (std::is_polymorphic<T>::value) {
            return const_cast<void*>(dynamic_cast<const volatile void*>(object));
        } else {
            return const_cast<void*>(static_cast<const volatile void*>(object));
        }
    }

    Allocator* m_allocator{nullptr};
};

/// Owning pointer to an object made from an Allocator.
template <typename T>
using Pointer = std::unique_ptr<T, PointerDeleter>;

namespace detail {

[[noreturn]] void ThrowNoAllocator();

/// Adapts an Allocator to the standard allocator interface for allocate_shared.
template <typename T>
class StdAllocator {
public:
    using value_type = T;

    explicit StdAllocator(Allocator* allocator) noexcept : m_allocator(allocator) {}
    template <typename U>
    StdAllocator(const StdAllocator<U>& other) noexcept : m_allocator(other.Get()) {}

    T* allocate(std::size_t count) {
        static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "over-aligned types are not supported");
        if (count > static_cast<std::size_t>(-1) / sizeof(T)) {
            throw std::bad_alloc();
        }
        void* block = m_allocator->Allocate(count * sizeof(T));
        if (block == nullptr) {
            throw std::bad_alloc();
        }
        return static_cast<T*>(block);
    }
    void deallocate(T* block, std::size_t) noexcept { m_allocator->Deallocate(block); }

    Allocator* Get() const noexcept { return m_allocator; }

    template <typename U>
    bool operator==(const StdAllocator<U>& other) const noexcept {
        return m_allocator == other.Get();
    }
    template <typename U>
    bool operator!=(const StdAllocator<U>& other) const noexcept {
        return m_allocator != other.Get();
    }

private:
    Allocator* m_allocator;
};

}  // namespace detail

/// Makes a T in a block of `allocator`. Throws LogicException "Adapter has no
/// allocator" when allocator is nullptr; gives an empty pointer when the
/// allocator has no memory. Exceptions of T's constructor pass on.
template <typename T, typename... Args>
Pointer<T> MakePointer(Allocator* allocator, Args&&... args) {
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "over-aligned types are not supported");
    if (allocator == nullptr) {
        detail::ThrowNoAllocator();
    }
    void* block = allocator->Allocate(sizeof(T));
    if (block == nullptr) {
        return Pointer<T>(nullptr, PointerDeleter(allocator));
    }
    try {
        return Pointer<T>(::new (block) T(std::forward<Args>(args)...), PointerDeleter(allocator));
    } catch (...) {
        allocator->Deallocate(block);
        throw;
    }
}

/// Makes a shared T with its control block in one block of the default
/// allocator; links enable_shared_from_this. Throws LogicException "Adapter
/// has no allocator" without a default allocator; gives an empty pointer when
/// memory runs out. Other exceptions of T's constructor pass on.
template <typename T, typename... Args>
std::shared_ptr<T> MakeSharedPointer(Args&&... args) {
    Allocator* allocator = GetDefaultAllocator();
    if (allocator == nullptr) {
        detail::ThrowNoAllocator();
    }
    try {
        return std::allocate_shared<T>(detail::StdAllocator<T>(allocator), std::forward<Args>(args)...);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace rest
}  // namespace ara

#endif  // ARA_REST_ALLOCATOR_H
