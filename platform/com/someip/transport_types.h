#ifndef AC_COM_SOMEIP_TRANSPORT_TYPES_H
#define AC_COM_SOMEIP_TRANSPORT_TYPES_H

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

// The values that the tables of the SOME/IP transport share.

namespace ac {
namespace com {
namespace someip {

using Clock = std::chrono::steady_clock;
using Time = Clock::time_point;
using Bytes = std::vector<std::uint8_t>;
/// Handlers of the runtime, collected while the transport's lock is held
/// and run once it is let go.
using Deferred = std::vector<std::function<void()>>;

/// A service instance as one number, for tables keyed by it.
inline std::uint32_t instance_key(std::uint16_t service_id, std::uint16_t instance_id) {
    return (std::uint32_t{service_id} << 16U) | instance_id;
}

/// An eventgroup of a service instance.
struct Group_key {
    std::uint16_t service_id{0};
    std::uint16_t instance_id{0};
    std::uint16_t eventgroup{0};

    friend bool operator<(const Group_key& a, const Group_key& b) {
        return std::tie(a.service_id, a.instance_id, a.eventgroup) <
               std::tie(b.service_id, b.instance_id, b.eventgroup);
    }
    friend bool operator==(const Group_key& a, const Group_key& b) {
        return std::tie(a.service_id, a.instance_id, a.eventgroup) ==
               std::tie(b.service_id, b.instance_id, b.eventgroup);
    }
};

/// A time as text: "5000 ms".
inline std::string in_ms(Clock::duration time) {
    return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(time).count()) + " ms";
}

/// A SOME/IP id as text: "0x4001".
inline std::string hex16(std::uint16_t value) {
    static const char digits[] = "0123456789abcdef";
    std::string text = "0x0000";
    for (int i = 0; i < 4; ++i) {
        text[static_cast<std::size_t>(5 - i)] = digits[(value >> (4 * i)) & 0xF];
    }
    return text;
}

}  // namespace someip
}  // namespace com
}  // namespace ac

#endif  // AC_COM_SOMEIP_TRANSPORT_TYPES_H
