/*
 * Turns a JSON deployment text into a Deployment and refuses whatever does not fit. Each JSON
 * object is wrapped in an Object that hands out its keys, checks their types and ranges, and at
 * finish() refuses every key nobody asked for; errors carry the dotted path of the key and the
 * service's interface name. parse_deployment reads the top-level settings first, then each service
 * with its instances, methods and events, checking uniqueness within each array with once().
 * apply_environment runs the same checks over environment variables, and require_interface checks
 * that a parsed deployment covers a binding's event and method indices.
 */
#include "com/someip/deployment.h"

#include "posix/setting.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <utility>

namespace ac {
namespace com {
namespace someip {

namespace {

using Json = nlohmann::json;

// Upper bounds handed to number(); each fits the field it bounds, so the casts after the range
// check never truncate.
constexpr std::uint64_t k_max_u16 = 0xFFFF;
constexpr std::uint64_t k_max_delay_ms = 3600000;  // one hour
constexpr std::uint64_t k_max_tcp_message = 64U * 1024U * 1024U;
constexpr std::uint64_t k_max_receive_buffer = 256U * 1024U * 1024U;

std::string in_quotes(const std::string& text) {
    return "\"" + text + "\"";
}

/// One JSON object of the file: hands out its keys, remembers which were
/// read, and refuses the others.
class Object {
public:
    // Refuses a non-object at once, so every Object reads a JSON object; it keeps a reference to
    // json, which must outlive it. path is the dotted location used in messages, service the name
    // they report.
    Object(const Json& json, std::string path, std::string service)
        : m_json(json), m_path(std::move(path)), m_service(std::move(service)) {
        if (!m_json.is_object()) {
            fail_at(m_path, "not a JSON object");
        }
    }

    // Marks the key read whether or not it is present; the pointer returned points into the JSON
    // value.
    const Json* optional(const char* key) {
        m_read.insert(key);
        const auto found = m_json.find(key);
        return found == m_json.end() ? nullptr : &*found;
    }
    const Json& required(const char* key) {
        const Json* value = optional(key);
        if (value == nullptr) {
            fail(key, "missing");
        }
        return *value;
    }

    /// An unsigned number, as a JSON number or a "0x..." or decimal text.
    std::uint64_t number(const char* key, const Json& value, std::uint64_t min, std::uint64_t max) const {
        // Negative and fractional JSON numbers fail as not unsigned; a text goes through
        // text_number, so "0x8001" yields 32769. The range check runs on the 64-bit value, before
        // any caller narrows it.
        std::uint64_t result = 0;
        if (value.is_number_unsigned()) {
            result = value.get<std::uint64_t>();
        } else if (value.is_string() && !text_number(value.get<std::string>(), result)) {
            fail(key, value.dump() + " is not a number");
        } else if (!value.is_string()) {
            fail(key, value.dump() + " is not an unsigned number");
        }
        if (result < min || result > max) {
            fail(key, value.dump() + " is outside " + std::to_string(min) + " to " + std::to_string(max));
        }
        return result;
    }
    std::uint64_t number(const char* key, std::uint64_t min, std::uint64_t max) {
        return number(key, required(key), min, max);
    }
    template <typename T>
    void optional_number(const char* key, T& target, std::uint64_t min, std::uint64_t max) {
        if (const Json* value = optional(key)) {
            // The cast follows the range check, so target is written only with a value between min
            // and max.
            target = static_cast<T>(number(key, *value, min, max));
        }
    }

    std::string text(const char* key, const Json& value) const {
        if (!value.is_string() || value.get<std::string>().empty()) {
            fail(key, "not a non-empty text");
        }
        return value.get<std::string>();
    }
    std::string text(const char* key) { return text(key, required(key)); }
    void optional_text(const char* key, std::string& target) {
        if (const Json* value = optional(key)) {
            target = text(key, *value);
        }
    }

    /// An IPv4 address text; `multicast` says which kind it must be.
    void optional_address(const char* key, std::string& target, bool multicast) {
        if (const Json* value = optional(key)) {
            target = text(key, *value);
            check_address(key, target, multicast);
        }
    }
    void check_address(const char* key, const std::string& address, bool multicast) const {
        in_addr parsed{};
        if (inet_pton(AF_INET, address.c_str(), &parsed) != 1) {
            fail(key, in_quotes(address) + " is not an IPv4 address (IPv6 is not supported)");
        }
        const std::uint32_t host = ntohl(parsed.s_addr);
        const bool is_multicast = (host >> 28U) == 0xEU;
        if (multicast && !is_multicast) {
            fail(key, in_quotes(address) + " is not a multicast address (224.0.0.0 to 239.255.255.255)");
        }
        if (!multicast && (is_multicast || host == 0 || host == 0xFFFFFFFFU)) {
            fail(key, in_quotes(address) + " is not the unicast address of an interface");
        }
    }

    const Json& array(const char* key) {
        const Json& value = required(key);
        if (!value.is_array()) {
            fail(key, "not a JSON array");
        }
        return value;
    }

    /// Refuses every key no one read.
    void finish() const {
        // Must run after every read of this object, else keys still to be read are refused; nested
        // objects keep their own read sets, so a parent only marks the key that holds them.
        for (auto it = m_json.begin(); it != m_json.end(); ++it) {
            if (m_read.count(it.key()) == 0) {
                fail_at(child(it.key()), "unknown key");
            }
        }
    }

    // A top-level object has an empty path, so its keys appear bare; an instance's key reads
    // "instances[0].name".
    std::string child(const std::string& key) const { return m_path.empty() ? key : m_path + "." + key; }
    const std::string& path() const { return m_path; }
    const std::string& service() const { return m_service; }
    void set_service(std::string service) { m_service = std::move(service); }

    // Both failures are [[noreturn]], which lets callers such as required() dereference right
    // after the check.
    [[noreturn]] void fail(const std::string& key, const std::string& problem) const { fail_at(child(key), problem); }
    [[noreturn]] void fail_at(const std::string& key, const std::string& problem) const {
        throw Deployment_error(m_service, key, problem);
    }

private:
    static bool text_number(const std::string& text, std::uint64_t& result) {
        // "0x" alone is not hex and then fails as decimal; at most ten digits keeps strtoull
        // within 64 bits, and signs or spaces, which strtoull would accept, are refused by the
        // digit check.
        const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
        const std::string digits = hex ? text.substr(2) : text;
        if (digits.empty() || digits.size() > 10 ||
            digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") != std::string::npos) {
            return false;
        }
        result = std::strtoull(digits.c_str(), nullptr, hex ? 16 : 10);
        return true;
    }

    const Json& m_json;
    std::string m_path;
    std::string m_service;
    std::set<std::string> m_read;
};

std::string element(const std::string& array, std::size_t index) {
    return array + "[" + std::to_string(index) + "]";
}

/// Refuses a value met twice among the elements of one array.
template <typename T>
void once(std::set<T>& seen, const T& value, const Object& object, const char* key, const std::string& shown) {
    // shown is the value as the message should print it, such as a hex id or a quoted name.
    if (!seen.insert(value).second) {
        object.fail(key, shown + " is used twice");
    }
}

std::string hex(std::uint64_t value) {
    std::ostringstream text;
    text << "0x" << std::hex << value;
    return text.str();
}

void read_instances(Object& service, Service_config& config, const Deployment& deployment) {
    // Unlike methods and events, a service needs at least one instance.
    const Json& list = service.array("instances");
    if (list.empty()) {
        service.fail("instances", "no instance");
    }
    std::set<std::string> names;
    std::set<std::uint64_t> ids;
    std::set<std::uint64_t> ports;
    std::string on_process_endpoint;  // the one instance without a port of its own
    for (std::size_t i = 0; i < list.size(); ++i) {
        Object item(list[i], service.child(element("instances", i)), service.service());
        Instance_config instance;
        instance.name = item.text("name");
        once(names, instance.name, item, "name", in_quotes(instance.name));
        instance.id = static_cast<std::uint16_t>(item.number("instance_id", 0x0001, 0xFFFE));
        once(ids, std::uint64_t{instance.id}, item, "instance_id", hex(instance.id));
        if (const Json* port = item.optional("port")) {
            instance.own_port = true;
            instance.port = static_cast<std::uint16_t>(item.number("port", *port, 0, k_max_u16));
            // The port compared is the process's port for this service's protocol;
            // parse_deployment reads udp_port and tcp_port before any service, so they are known
            // here.
            const std::uint16_t process_port =
                config.protocol == Protocol::udp ? deployment.udp_port : deployment.tcp_port;
            // Port 0 lets the system pick, so only nonzero ports must be unique and differ from
            // the process's port.
            if (instance.port != 0) {
                once(ports, std::uint64_t{instance.port}, item, "port", std::to_string(instance.port));
                if (instance.port == process_port) {
                    item.fail("port", std::to_string(instance.port) + " is the process's own port");
                }
            }
        }
        // At most one instance may share the process's endpoint; a second one without a port is
        // refused, and the message says why.
        if (!instance.own_port) {
            if (!on_process_endpoint.empty()) {
                item.fail("port", "missing: instance " + in_quotes(on_process_endpoint) +
                                      " already uses the process's endpoint, and requests carry no instance id");
            }
            on_process_endpoint = instance.name;
        }
        item.finish();
        config.instances.push_back(instance);
    }
}

/// Reads the array `key` of entries that each map a binding index to a
/// SOME/IP id (`id_key`, from `min` to `max`); `more` reads the rest of an entry.
template <typename Entry, typename More>
void read_ids(Object& service, const char* key, const char* id_key, std::uint16_t min, std::uint16_t max,
              std::vector<Entry>& entries, More more) {
    // The array must exist but may be empty; indices and ids are each unique within it, not across
    // methods and events.
    const Json& list = service.array(key);
    std::set<std::uint64_t> indices;
    std::set<std::uint64_t> ids;
    for (std::size_t i = 0; i < list.size(); ++i) {
        Object item(list[i], service.child(element(key, i)), service.service());
        Entry entry;
        entry.index = static_cast<std::uint16_t>(item.number("index", 0, k_max_u16));
        once(indices, std::uint64_t{entry.index}, item, "index", std::to_string(entry.index));
        entry.id = static_cast<std::uint16_t>(item.number(id_key, min, max));
        once(ids, std::uint64_t{entry.id}, item, id_key, hex(entry.id));
        item.optional_text("name", entry.name);
        // more runs before finish(), so the keys it reads count as known.
        more(item, entry);
        item.finish();
        entries.push_back(entry);
    }
}

void read_methods(Object& service, Service_config& config) {
    // Method ids lie in 0x0000 to 0x7FFF and event ids in 0x8000 to 0xFFFE, so the two ranges
    // never overlap.
    read_ids(service, "methods", "method_id", 0x0000, 0x7FFF, config.methods, [](Object&, Method_config&) {});
}

void read_events(Object& service, Service_config& config) {
    read_ids(service, "events", "event_id", 0x8000, 0xFFFE, config.events, [](Object& item, Event_config& event) {
        event.eventgroup = static_cast<std::uint16_t>(item.number("eventgroup", 0x0001, 0xFFFE));
        // field is optional; when absent the Event_config default stays.
        if (const Json* field = item.optional("field")) {
            if (!field->is_boolean()) {
                item.fail("field", "not true or false");
            }
            event.field = field->get<bool>();
        }
    });
}

Service_config read_service(const Json& json, std::size_t position, const Deployment& deployment) {
    // Until the interface is read, errors name the service by its position, such as "services[2]";
    // set_service then switches them to the interface name.
    Object service(json, "", element("services", position));
    Service_config config;
    config.interface = service.text("interface");
    service.set_service(config.interface);
    config.id = static_cast<std::uint16_t>(service.number("service_id", 0x0001, 0xFFFE));
    config.major_version = static_cast<std::uint8_t>(service.number("major_version", 0, 0xFE));
    config.minor_version = static_cast<std::uint32_t>(service.number("minor_version", 0, 0xFFFFFFFE));
    // protocol is read before the instances because read_instances uses it to pick the process
    // port to compare against.
    const std::string protocol = service.text("protocol");
    if (protocol != "udp" && protocol != "tcp") {
        service.fail("protocol", in_quotes(protocol) + " is neither \"udp\" nor \"tcp\"");
    }
    config.protocol = protocol == "udp" ? Protocol::udp : Protocol::tcp;
    read_instances(service, config, deployment);
    read_methods(service, config);
    read_events(service, config);
    service.finish();
    return config;
}

void read_service_discovery(Object& top, Service_discovery_config& sd) {
    // An absent object keeps every default of Service_discovery_config.
    const Json* json = top.optional("service_discovery");
    if (json == nullptr) {
        return;
    }
    Object object(*json, "service_discovery", "");
    object.optional_address("multicast", sd.multicast, true);
    object.optional_number("port", sd.port, 1, k_max_u16);
    object.optional_number("initial_delay_min_ms", sd.initial_delay_min_ms, 0, k_max_delay_ms);
    object.optional_number("initial_delay_max_ms", sd.initial_delay_max_ms, 0, k_max_delay_ms);
    object.optional_number("repetitions_base_delay_ms", sd.repetitions_base_delay_ms, 1, k_max_delay_ms);
    object.optional_number("repetitions_max", sd.repetitions_max, 0, 16);
    object.optional_number("cyclic_offer_delay_ms", sd.cyclic_offer_delay_ms, 1, k_max_delay_ms);
    object.optional_number("ttl_s", sd.ttl_s, 1, 0xFFFFFF);
    object.finish();
    // The cross checks come after finish() and compare the final values, defaults included: an
    // initial_delay_min_ms of 200 alone is refused against the default maximum of 100.
    if (sd.initial_delay_min_ms > sd.initial_delay_max_ms) {
        object.fail("initial_delay_min_ms", "above initial_delay_max_ms");
    }
    // Widened to 64 bits, as ttl_s up to 0xFFFFFF times 1000 exceeds 32 bits. With ttl_s 1 and
    // cyclic_offer_delay_ms 1000, 1000 <= 1000 is refused; the defaults, 3 s and 1000 ms, pass.
    if (std::uint64_t{sd.ttl_s} * 1000U <= sd.cyclic_offer_delay_ms) {
        object.fail("ttl_s", "offers would expire before the next cyclic offer (cyclic_offer_delay_ms " +
                                 std::to_string(sd.cyclic_offer_delay_ms) + ")");
    }
}

// Linear search returning the first match or nullptr; the parser keeps these names and ids unique,
// so the first match is the only one.
template <typename Entry, typename Key>
const Entry* find(const std::vector<Entry>& entries, Key Entry::*member, const Key& key) {
    for (const auto& entry : entries) {
        if (entry.*member == key) {
            return &entry;
        }
    }
    return nullptr;
}

// Either part is left out when empty: service "S", key "methods[0].method_id" and problem "32768
// is outside 0 to 32767" give: service "S": key "methods[0].method_id": 32768 is outside 0 to
// 32767.
std::string describe(const std::string& service, const std::string& key, const std::string& problem) {
    std::string text;
    if (!service.empty()) {
        text = "service " + in_quotes(service) + ": ";
    }
    if (!key.empty()) {
        text += "key " + in_quotes(key) + ": ";
    }
    return text + problem;
}

}  // namespace

// what() carries the composed text; service and key are kept apart for callers that need them.
Deployment_error::Deployment_error(std::string service, std::string key, const std::string& problem)
    : std::runtime_error(describe(service, key, problem)), m_service(std::move(service)), m_key(std::move(key)) {}

// The returned pointers point into the vectors and stay valid only while those are not changed.
const Method_config* Service_config::method_at(std::uint16_t index) const {
    return find(methods, &Method_config::index, index);
}
const Method_config* Service_config::method_with_id(std::uint16_t method_id) const {
    return find(methods, &Method_config::id, method_id);
}
const Event_config* Service_config::event_at(std::uint16_t index) const {
    return find(events, &Event_config::index, index);
}
const Event_config* Service_config::event_with_id(std::uint16_t event_id) const {
    return find(events, &Event_config::id, event_id);
}
const Instance_config* Service_config::instance_named(const std::string& name) const {
    return find(instances, &Instance_config::name, name);
}
const Instance_config* Service_config::instance_with_id(std::uint16_t instance_id) const {
    return find(instances, &Instance_config::id, instance_id);
}

const Service_config* Deployment::service(const std::string& name) const {
    return find(services, &Service_config::interface, name);
}
const Service_config* Deployment::service_with_id(std::uint16_t service_id) const {
    return find(services, &Service_config::id, service_id);
}

Deployment parse_deployment(const std::string& text) {
    Json json;
    try {
        // Parse errors become Deployment_error with neither service nor key, so callers catch one
        // type.
        json = Json::parse(text);
    } catch (const Json::exception& e) {
        throw Deployment_error("", "", std::string("not valid JSON: ") + e.what());
    }
    Deployment deployment;
    Object top(json, "", "");
    top.optional_address("unicast", deployment.unicast, false);
    top.optional_number("udp_port", deployment.udp_port, 0, k_max_u16);
    top.optional_number("tcp_port", deployment.tcp_port, 0, k_max_u16);
    top.optional_number("client_udp_port", deployment.client_udp_port, 0, k_max_u16);
    // Both may be 0, as the system then picks each; only a fixed client port equal to udp_port is
    // refused.
    if (deployment.client_udp_port != 0 && deployment.client_udp_port == deployment.udp_port) {
        top.fail("client_udp_port",
                 std::to_string(deployment.client_udp_port) + " is the process's own port (udp_port)");
    }
    top.optional_number("udp_receive_buffer", deployment.udp_receive_buffer, 0, k_max_receive_buffer);
    top.optional_number("client_id", deployment.client_id, 0x0001, k_max_u16);
    top.optional_number("request_timeout_ms", deployment.request_timeout_ms, 1, k_max_delay_ms);
    top.optional_number("tcp_max_message_size", deployment.tcp_max_message_size, 64, k_max_tcp_message);
    read_service_discovery(top, deployment.service_discovery);
    const Json& services = top.array("services");
    std::set<std::string> names;
    std::set<std::uint64_t> ids;
    for (std::size_t i = 0; i < services.size(); ++i) {
        Service_config service = read_service(services[i], i, deployment);
        // A repeated interface is reported under the array element, as the name alone would not
        // say which of the two it is.
        once(names, service.interface, top, element("services", i).c_str(), in_quotes(service.interface));
        // A second Object over the same element serves only to report a repeated service_id under
        // the interface name.
        Object shown(services[i], "", service.interface);
        once(ids, std::uint64_t{service.id}, shown, "service_id", hex(service.id));
        deployment.services.push_back(std::move(service));
    }
    // The top-level finish() runs last, after services and service_discovery have marked their
    // keys.
    top.finish();
    return deployment;
}

Deployment load_deployment(const std::string& path) {
    // Read in binary mode so the text reaches the parser unchanged; an empty but readable file
    // goes on to fail as JSON.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    if (file) {
        text << file.rdbuf();
    }
    if (!file || file.bad()) {
        throw Deployment_error("", "", "cannot read " + in_quotes(path) + ": " + std::strerror(errno));
    }
    return parse_deployment(text.str());
}

void apply_environment(Deployment& deployment) {
    // Each refused as the process's other settings are, not as a key of the file.
    const auto apply = [](const char* name, const char* key, const char* takes, const auto& read) {
        const char* value = posix::Setting(name);
        if (value == nullptr) {
            return;
        }
        Json overrides = Json::object();
        overrides[name] = value;
        Object variables(overrides, "", "");
        try {
            read(variables);
        } catch (const Deployment_error&) {
            throw Setting_error(std::string(name) + "=" + value + " refused: " + name + " takes " + takes +
                                " (unset: the configuration's " + key + ")");
        }
    };
    apply("ZUL_COM_UNICAST", "unicast", "the IPv4 address of an interface of this host",
          [&](Object& variables) { variables.optional_address("ZUL_COM_UNICAST", deployment.unicast, false); });
    apply("ZUL_COM_SD_PORT", "service_discovery.port", "a whole number from 1 to 65535", [&](Object& variables) {
        variables.optional_number("ZUL_COM_SD_PORT", deployment.service_discovery.port, 1, k_max_u16);
    });
    apply("ZUL_COM_SD_MULTICAST", "service_discovery.multicast",
          "an IPv4 multicast address, 224.0.0.0 to 239.255.255.255", [&](Object& variables) {
              variables.optional_address("ZUL_COM_SD_MULTICAST", deployment.service_discovery.multicast, true);
          });
}

void require_interface(const Deployment& deployment, const std::string& interface, std::uint16_t events,
                       std::uint16_t methods) {
    const Service_config* service = deployment.service(interface);
    if (service == nullptr) {
        throw Deployment_error(interface, "services", "missing");
    }
    // Indices 0 to events - 1 must each have an entry: events 3 needs indices 0, 1 and 2, and
    // entries past them are not refused.
    for (std::uint16_t index = 0; index < events; ++index) {
        if (service->event_at(index) == nullptr) {
            throw Deployment_error(interface, "events", "no event_id for index " + std::to_string(index));
        }
    }
    // Events are checked before methods, so a configuration lacking both reports the event first.
    for (std::uint16_t index = 0; index < methods; ++index) {
        if (service->method_at(index) == nullptr) {
            throw Deployment_error(interface, "methods", "no method_id for index " + std::to_string(index));
        }
    }
}

}  // namespace someip
}  // namespace com
}  // namespace ac
