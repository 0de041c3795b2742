#ifndef QEL_SERVICES_SERVICE_SHAPE_H
#define QEL_SERVICES_SERVICE_SHAPE_H

// The parts every generated service interface shares. A service lists its
// fields once, in ASCII order of their names, as
//   #define QEL_<SERVICE>_FIELDS(F, W) F(name, event, get) W(name, event, get, set) ...
// with F for a read-only field and W for a writable one; the description
// type, the proxy members and their construction are built from that list.

#include "com/runtime/binding_types.h"
#include "com/runtime/instance_id.h"
#include "com/runtime/proxy.h"
#include "com/runtime/skeleton.h"

#include <cstdint>
#include <exception>
#include <utility>
#include <vector>

namespace qel {
namespace services {

/// Error decoder of an operation that declares no application error.
struct No_application_errors {
    static std::exception_ptr GetApplicationErrorExceptionPtr(unsigned char, const std::vector<unsigned char>&) {
        return nullptr;
    }
};

}  // namespace services
}  // namespace qel

// 32-bit enumeration without enumerators: the peer's numbers pass through.
#define QEL_ENUM32(name) enum class name : std::uint32_t {};

// Nested description types of one field.
#define QEL_FIELD_DESCRIPTION(name, ...)                               \
    struct name {                                                      \
        using value_type = std::vector<datatypes::DT_##name##_struct>; \
        struct Notify {};                                              \
        struct Get : ::qel::services::No_application_errors {};        \
    };
#define QEL_WRITABLE_FIELD_DESCRIPTION(name, ...)                      \
    struct name {                                                      \
        using value_type = std::vector<datatypes::DT_##name##_struct>; \
        struct Notify {};                                              \
        struct Get : ::qel::services::No_application_errors {};        \
        struct Set : ::qel::services::No_application_errors {};        \
    };

// Proxy members of a description type named `Description` in the class,
// and their construction from the find-service handle. Methods are listed
// as X(name, index, result(arguments)).
#define QEL_PROXY_FIELD_MEMBER(name, ...) ::ara::com::internal::proxy::Field<Description::name> name;
#define QEL_PROXY_FIELD_INIT(name, ...) , name(handle, __VA_ARGS__)
#define QEL_PROXY_METHOD_MEMBER(name, index, ...) \
    ::ara::com::internal::proxy::Method<Description::name, __VA_ARGS__> name;
#define QEL_PROXY_METHOD_INIT(name, index, ...) , name(handle, index)
#define QEL_NO_METHODS(X)

// Proxy class of a consumed service: the fields of `FIELDS`, then the
// methods of `METHODS`, in list order, each bound to its indices.
#define QEL_SERVICE_PROXY(ProxyName, Service, FIELDS, METHODS)                                                   \
    class ProxyName : public ::ara::com::internal::proxy::Proxy<Service> {                                       \
    public:                                                                                                      \
        using Description = Service;                                                                             \
        explicit ProxyName(const Handle_type& handle)                                                            \
            : Proxy(handle, Service::k_interface_description) FIELDS(QEL_PROXY_FIELD_INIT, QEL_PROXY_FIELD_INIT) \
                  METHODS(QEL_PROXY_METHOD_INIT) {}                                                              \
        ~ProxyName() override = default;                                                                         \
        FIELDS(QEL_PROXY_FIELD_MEMBER, QEL_PROXY_FIELD_MEMBER)                                                   \
        METHODS(QEL_PROXY_METHOD_MEMBER)                                                                         \
    };

// Skeleton class of an offered service: the fields of `FIELDS` in list
// order, each bound to its event and accessor method indices, with the
// offer checks of its notifier, its Get and (writable fields) its Set.
#define QEL_SKELETON_FIELD_MEMBER(name, ...) ::ara::com::internal::skeleton::Field<Description::name> name;
#define QEL_SKELETON_FIELD_INIT(name, ...) , name(impl(), __VA_ARGS__)
#define QEL_SERVICE_SKELETON(SkeletonName, Service, FIELDS)                         \
    class SkeletonName : public ::ara::com::internal::skeleton::Skeleton<Service> { \
    public:                                                                         \
        using Description = Service;                                                \
        SkeletonName(::eb::com::runtime::Instance_id instance,                      \
                     ::ac::com::cpp_binding::Method_call_processing_mode mode)      \
            : Skeleton(std::move(instance), mode, Service::k_interface_description) \
                  FIELDS(QEL_SKELETON_FIELD_INIT, QEL_SKELETON_FIELD_INIT) {}       \
        /* No call may reach a field while the fields are destroyed. */             \
        ~SkeletonName() override { StopOfferService(); }                            \
        FIELDS(QEL_SKELETON_FIELD_MEMBER, QEL_SKELETON_FIELD_MEMBER)                \
    };

#endif  // QEL_SERVICES_SERVICE_SHAPE_H
