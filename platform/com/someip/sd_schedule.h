#ifndef AC_COM_SOMEIP_SD_SCHEDULE_H
#define AC_COM_SOMEIP_SD_SCHEDULE_H

#include "com/someip/deployment.h"
#include "com/someip/transport_types.h"

#include <cstdint>

namespace ac {
namespace com {
namespace someip {

enum class Sd_phase : std::uint8_t { initial_wait, repetition, main };

/// When an offer or a find goes out: after an initial wait, in repetitions
/// with doubling delay, then (offers) once a cycle.
struct Sd_schedule {
    Sd_phase phase{Sd_phase::initial_wait};
    Time next{};
    std::uint32_t repetitions{0};

    /// Moves past the message that went out `now`: to the next repetition,
    /// or into the main phase, where a `cyclic` one goes out once a cycle
    /// and another no more (`next` max).
    void advance(Time now, bool cyclic, const Service_discovery_config& sd);
};

}  // namespace someip
}  // namespace com
}  // namespace ac

#endif  // AC_COM_SOMEIP_SD_SCHEDULE_H
