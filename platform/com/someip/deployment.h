#ifndef AC_COM_SOMEIP_DEPLOYMENT_H
#define AC_COM_SOMEIP_DEPLOYMENT_H

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace ac {
namespace com {
namespace someip {

enum class Protocol : std::uint8_t { udp, tcp };

/// A method index of the binding and the SOME/IP method id behind it.
struct Method_config {
    std::uint16_t index{0};
    std::uint16_t id{0};
    std::string name;  // documentation only ("times.Get")
};

/// An event index of the binding, its SOME/IP event id and eventgroup. A
/// field's notifier keeps its last value for subscribers that come later.
struct Event_config {
    std::uint16_t index{0};
    std::uint16_t id{0};
    std::uint16_t eventgroup{0};
    bool field{true};
    std::string name;  // documentation only
};

/// An instance name of the binding and its 16-bit instance id; an instance
/// with a port of its own is served on that port (0: one the system picks)
/// instead of the process's endpoint, so that one process can offer several
/// instances of a service.
struct Instance_config {
    std::string name;
    std::uint16_t id{0};
    bool own_port{false};
    std::uint16_t port{0};
};

struct Service_config {
    std::string interface;  // the binding's service name
    std::uint16_t id{0};
    std::uint8_t major_version{0};
    std::uint32_t minor_version{0};
    Protocol protocol{Protocol::udp};
    std::vector<Instance_config> instances;
    std::vector<Method_config> methods;
    std::vector<Event_config> events;

    const Method_config* method_at(std::uint16_t index) const;
    const Method_config* method_with_id(std::uint16_t id) const;
    const Event_config* event_at(std::uint16_t index) const;
    const Event_config* event_with_id(std::uint16_t id) const;
    const Instance_config* instance_named(const std::string& name) const;
    const Instance_config* instance_with_id(std::uint16_t id) const;
};

struct Service_discovery_config {
    std::string multicast{"224.244.224.245"};
    std::uint16_t port{30490};
    std::uint32_t initial_delay_min_ms{10};
    std::uint32_t initial_delay_max_ms{100};
    std::uint32_t repetitions_base_delay_ms{100};
    std::uint32_t repetitions_max{3};
    std::uint32_t cyclic_offer_delay_ms{1000};
    std::uint32_t ttl_s{3};  // of offers and subscriptions
};

/// Everything the SOME/IP transport of one process needs: its own
/// endpoints and every service interface and instance it may offer or
/// consume, with the numeric ids behind the binding's names and indices.
struct Deployment {
    std::string unicast{"127.0.0.1"};  // IPv4: the process's address, also its SD endpoint
    std::uint16_t udp_port{0};         // 0: one the system picks
    std::uint16_t tcp_port{0};
    // What the process consumes (replies to its calls, events of its
    // subscriptions) comes to a UDP port of its own, apart from the one it
    // serves on, so that no flood of requests crowds it out. 0: one the system picks.
    std::uint16_t client_udp_port{0};
    // Asked for on every UDP socket (bytes), for bursts; 0: the system's default.
    std::uint32_t udp_receive_buffer{4U * 1024U * 1024U};
    std::uint16_t client_id{0x0100};
    std::uint32_t request_timeout_ms{10000};
    std::uint32_t tcp_max_message_size{1048576};  // bytes, header included
    Service_discovery_config service_discovery;
    std::vector<Service_config> services;

    const Service_config* service(const std::string& interface) const;
    const Service_config* service_with_id(std::uint16_t id) const;
};

/// A configuration refused: which service (may be empty), which key, why.
class Deployment_error : public std::runtime_error {
public:
    Deployment_error(std::string service, std::string key, const std::string& problem);
    const std::string& service() const { return m_service; }
    const std::string& key() const { return m_key; }

private:
    std::string m_service;
    std::string m_key;
};

/// A setting of the environment refused: the text is the whole line, naming
/// the variable, its value and what it takes.
class Setting_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Reads a configuration from its JSON text. Unknown keys, missing or
/// out-of-range ids and ids used twice are refused with `Deployment_error`.
Deployment parse_deployment(const std::string& text);
/// `parse_deployment` of a file's contents; an unreadable file is refused too.
Deployment load_deployment(const std::string& path);

/// Takes ZUL_COM_UNICAST (address), ZUL_COM_SD_PORT and ZUL_COM_SD_MULTICAST
/// over the file's values; a bad value throws `Setting_error`.
void apply_environment(Deployment& deployment);

/// Refuses a configuration that lacks `interface` or the id of one of its
/// `events` event indices or `methods` method indices.
void require_interface(const Deployment& deployment, const std::string& interface, std::uint16_t events,
                       std::uint16_t methods);

}  // namespace someip
}  // namespace com
}  // namespace ac

#endif  // AC_COM_SOMEIP_DEPLOYMENT_H
