#ifndef ADAPTER_NARO_NARO_SERVICE_RESOURCES_H
#define ADAPTER_NARO_NARO_SERVICE_RESOURCES_H

#include "ara/log/log_stream.h"
#include "ara/rest/allocator.h"
#include "ara/rest/uri.h"
#include "ara/rest/uuid.h"
#include "naro/server_service.h"

#include <cstddef>
#include <exception>
#include <memory>
#include <string>
#include <tuple>
#include <utility>

namespace adapter {
namespace naro {

/// The resources of one service, one typed slot each, in the service's
/// order. Documents is an array of {name, text}: the service's first, then
/// one per slot, whose name is the resource's name.
template <typename... R>
class ServiceResources {
public:
    ServiceResources() = default;
    /// Slots are released last to first.
    ~ServiceResources() { Release(std::index_sequence_for<R...>{}); }
    ServiceResources(const ServiceResources&) = delete;
    ServiceResources& operator=(const ServiceResources&) = delete;

    /// For each slot in order: makes the resource at "<service path>/<name>"
    /// (id: name-based UUID of that path) with its document (parsed and as
    /// text), fills it from the model, keeps it and adds it to service.
    template <typename Documents>
    void Init(::naro::ServerService& service, const std::string& service_path, const Documents& documents) {
        static_assert(std::tuple_size<Documents>::value == sizeof...(R) + 1, "one document per resource");
        InitSlots(service, service_path, documents, std::index_sequence_for<R...>{});
    }

    /// Fills every resource from the current model again, in slot order.
    void Reload() noexcept { ReloadSlots(std::index_sequence_for<R...>{}); }

    template <std::size_t I>
    const auto& Get() const noexcept {
        return std::get<I>(m_slots);
    }

private:
    template <typename Documents, std::size_t... I>
    void InitSlots(::naro::ServerService& service, const std::string& service_path, const Documents& documents,
                   std::index_sequence<I...>) {
        (InitSlot<I>(service, service_path, documents[I + 1]), ...);
    }

    template <std::size_t I, typename Document>
    void InitSlot(::naro::ServerService& service, const std::string& service_path, const Document& document) {
        using Resource = typename std::tuple_element_t<I, std::tuple<std::shared_ptr<R>...>>::element_type;
        const std::string name(document.name);
        const std::string path = service_path + "/" + name;
        auto resource = ara::rest::MakeSharedPointer<Resource>(
            ara::rest::Uuid::MakeV5(path), ara::rest::Uri::Builder(path, ara::rest::GetDefaultAllocator()).ToUri(),
            name, std::string(document.text));
        resource->SetSpecText(std::string(document.text));
        resource->Init();
        std::get<I>(m_slots) = resource;
        service.Add(resource);
    }

    template <std::size_t... I>
    void ReloadSlots(std::index_sequence<I...>) noexcept {
        (ReloadSlot(*std::get<I>(m_slots)), ...);
    }

    template <typename Resource>
    static void ReloadSlot(Resource& resource) noexcept {
        try {
            resource.Init();
        } catch (const std::exception& error) {
            // Out of memory while filling: the collection stays short.
            ara::log::LogStream stream(ara::log::LogLevel::kError, resource.GetLogger());
            stream << resource.GetName().c_str() << ": reload failed: " << error.what();
            stream.Flush();
        }
    }

    template <std::size_t... I>
    void Release(std::index_sequence<I...>) noexcept {
        constexpr std::size_t last = sizeof...(R) - 1;
        (std::get<last - I>(m_slots).reset(), ...);
    }

    std::tuple<std::shared_ptr<R>...> m_slots;
};

}  // namespace naro
}  // namespace adapter

#endif  // ADAPTER_NARO_NARO_SERVICE_RESOURCES_H
