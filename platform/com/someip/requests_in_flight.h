#ifndef AC_COM_SOMEIP_REQUESTS_IN_FLIGHT_H
#define AC_COM_SOMEIP_REQUESTS_IN_FLIGHT_H

#include "com/someip/someip_bounds.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>

namespace ac {
namespace com {
namespace someip {

/// What a request in flight is, for its place.
struct Request_kind {
    bool senior{false};  // from a senior sender (`Backlog_triage::senior`), or a provider that served the process
    bool write{false};   // a Set of a field from another sender than such a provider
};

/// The requests the process serves that are not answered yet, in all and by
/// the address they came from (`Someip_bounds::requests_in_flight` and
/// `requests_per_sender`): one beyond either bound is refused, so that one
/// host cannot keep the others' requests out. The last
/// `Someip_bounds::requests_reserved` of them take only requests of a senior
/// sender, each senior its share of them, so that however many senders came
/// later, and whatever one senior does, one that was there before them is
/// served. The Sets of senders that only write take
/// `Someip_bounds::writes_in_flight` at most, of those not reserved. Safe to
/// call from any thread: the threads that answer and the one that reads the
/// served sockets use it without the transport's lock.
class Requests_in_flight {
public:
    /// Whether a request from `address` of `kind` may be served now; counted if so.
    bool admit(std::uint32_t address, Request_kind kind);
    /// Whether a request from `address`, senior or not, that writes nothing would be admitted now.
    bool has_room(std::uint32_t address, bool senior) const;
    /// A request admitted from `address` as `kind` is answered.
    void answered(std::uint32_t address, Request_kind kind);
    std::size_t size() const;

private:
    bool has_room_locked(std::uint32_t address, Request_kind kind) const;

    mutable std::mutex m_mutex;
    std::size_t m_in_flight{0};
    std::size_t m_writes{0};                           // of them, Sets of senders that only write
    std::map<std::uint32_t, std::size_t> m_by_sender;  // by address, while some are in flight
};

}  // namespace someip
}  // namespace com
}  // namespace ac

#endif  // AC_COM_SOMEIP_REQUESTS_IN_FLIGHT_H
