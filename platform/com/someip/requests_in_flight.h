#ifndef AC_COM_SOMEIP_REQUESTS_IN_FLIGHT_H
#define AC_COM_SOMEIP_REQUESTS_IN_FLIGHT_H

#include "com/someip/someip_bounds.h"

#include <cstddef>
#include <cstdint>
#include <map>

namespace ac {
namespace com {
namespace someip {

/// The requests the process serves that are not answered yet, in all and by
/// the address they came from (`Someip_bounds::requests_in_flight` and
/// `requests_per_sender`): one beyond either bound is refused, so that one
/// host cannot keep the others' requests out. Not thread-safe: the
/// transport's lock guards it.
class Requests_in_flight {
public:
    /// Whether a request from `address` may be served now; counted if so.
    bool admit(std::uint32_t address);
    /// A request admitted from `address` is answered.
    void answered(std::uint32_t address);
    std::size_t size() const { return m_in_flight; }

private:
    std::size_t m_in_flight{0};
    std::map<std::uint32_t, std::size_t> m_by_sender;  // by address, while some are in flight
};

}  // namespace someip
}  // namespace com
}  // namespace ac

#endif  // AC_COM_SOMEIP_REQUESTS_IN_FLIGHT_H
