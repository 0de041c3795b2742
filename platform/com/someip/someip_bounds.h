#ifndef AC_COM_SOMEIP_SOMEIP_BOUNDS_H
#define AC_COM_SOMEIP_SOMEIP_BOUNDS_H

#include "ara/log/line_rate.h"
#include "com/someip/answer_budget.h"
#include "com/someip/sender_rates.h"
#include "posix/connection_admission.h"

#include <chrono>
#include <cstddef>

namespace ac {
namespace com {
namespace someip {

/// Every bound that the SOME/IP face holds against what its peers send,
/// each with what happens when it is reached: the members are the entries of
/// com/someip/someip_bounds_list.h, where a bound is added, and nothing else
/// (a unit test fails on a member declared here). docs/on_the_wire.md gives
/// the same table.
struct Someip_bounds {
#define AC_SOMEIP_BOUND(unit, type, name, value) static constexpr type name{value};
#define AC_SOMEIP_BOUND_OF(unit, name, parameter, expression, shown_for) \
    static constexpr std::size_t name(std::size_t parameter) {           \
        return expression;                                               \
    }
#include "com/someip/someip_bounds_list.h"
#undef AC_SOMEIP_BOUND
#undef AC_SOMEIP_BOUND_OF
};

}  // namespace someip
}  // namespace com
}  // namespace ac

#endif  // AC_COM_SOMEIP_SOMEIP_BOUNDS_H
