#ifndef AC_COM_SOMEIP_CONNECT_BACKOFF_H
#define AC_COM_SOMEIP_CONNECT_BACKOFF_H

#include "com/someip/peer.h"
#include "com/someip/someip_bounds.h"
#include "com/someip/transport_types.h"

#include <cstddef>
#include <map>

namespace ac {
namespace com {
namespace someip {

/// The TCP endpoints of providers to which a connection was tried and not
/// (yet) made, and when the next may be tried: an offer naming one, which may
/// come in the name of a host that never offered, makes no connection
/// attempt before that time. Not thread-safe: the transport's lock guards it.
class Connect_backoff {
public:
    explicit Connect_backoff(std::size_t capacity = Someip_bounds::connect_backoffs);

    /// How long a connection to `endpoint` still waits at `now` (zero: none).
    Clock::duration wait(const Peer& endpoint, Time now) const;
    /// A connection to `endpoint` is tried at `now`: unless it is made, the
    /// next waits `Someip_bounds::connect_backoff`, twice the last wait if
    /// that one ended less than `connect_backoff_limit` ago, up to the limit.
    void attempt(const Peer& endpoint, Time now);
    /// A connection to `endpoint` was made: its attempts are forgotten.
    void connected(const Peer& endpoint) { m_endpoints.erase(endpoint); }
    std::size_t size() const { return m_endpoints.size(); }

private:
    struct Attempts {
        Time retry;              // no attempt before
        Clock::duration waited;  // the last wait
    };

    const std::size_t m_capacity;
    std::map<Peer, Attempts> m_endpoints;
};

}  // namespace someip
}  // namespace com
}  // namespace ac

#endif  // AC_COM_SOMEIP_CONNECT_BACKOFF_H
