#ifndef AC_COM_SOMEIP_CONNECT_BACKOFF_H
#define AC_COM_SOMEIP_CONNECT_BACKOFF_H

#include "com/someip/someip_bounds.h"
#include "com/someip/transport_types.h"

#include <cstddef>
#include <cstdint>
#include <map>

namespace ac {
namespace com {
namespace someip {

/// The hosts to which a connection was tried that has not (yet) served its
/// purpose, and when the next may be tried: an offer naming one of its TCP
/// endpoints, which may come in the name of a host that never offered, and
/// with another port each time, makes no connection attempt to that host
/// before that time. A connection that is accepted and closed proves
/// nothing; one over which a subscription is acknowledged or a reply comes
/// does. Not thread-safe: the transport's lock guards it.
class Connect_backoff {
public:
    explicit Connect_backoff(std::size_t capacity = Someip_bounds::connect_backoffs);

    /// How long a connection to the host at `address` still waits at `now` (zero: none).
    Clock::duration wait(std::uint32_t address, Time now) const;
    /// A connection to the host at `address` is tried at `now`: unless one
    /// serves its purpose, the next waits `Someip_bounds::connect_backoff`,
    /// twice the last wait if that one ended less than
    /// `connect_backoff_limit` ago, up to the limit.
    void attempt(std::uint32_t address, Time now);
    /// A connection to the host at `address` served its purpose: its attempts are forgotten.
    void proven(std::uint32_t address) { m_hosts.erase(address); }
    std::size_t size() const { return m_hosts.size(); }

private:
    struct Attempts {
        Time retry;              // no attempt before
        Clock::duration waited;  // the last wait
    };

    const std::size_t m_capacity;
    std::map<std::uint32_t, Attempts> m_hosts;  // by address
};

}  // namespace someip
}  // namespace com
}  // namespace ac

#endif  // AC_COM_SOMEIP_CONNECT_BACKOFF_H
