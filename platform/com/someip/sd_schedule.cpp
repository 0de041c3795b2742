/*
 * Steps an Sd_schedule through its phases once for each message sent: the first call leaves the
 * initial wait, and later calls count repetitions until the main phase.
 */
#include "com/someip/sd_schedule.h"

namespace ac {
namespace com {
namespace someip {

void Sd_schedule::advance(Time now, bool cyclic, const Service_discovery_config& sd) {
    if (phase == Sd_phase::initial_wait) {
        phase = Sd_phase::repetition;
        repetitions = 0;
    } else if (phase == Sd_phase::repetition) {
        ++repetitions;
    }
    if (phase == Sd_phase::repetition && repetitions < sd.repetitions_max) {
        // The delay doubles on each repetition: with a 10 ms base the waits are 10, 20, 40 ms.
        next = now + std::chrono::milliseconds(std::uint64_t{sd.repetitions_base_delay_ms} << repetitions);
        return;
    }
    phase = Sd_phase::main;
    next = cyclic ? now + std::chrono::milliseconds(sd.cyclic_offer_delay_ms) : Time::max();
}

}  // namespace someip
}  // namespace com
}  // namespace ac
