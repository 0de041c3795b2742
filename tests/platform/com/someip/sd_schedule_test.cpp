/*
 * Checks Sd_schedule, whose advance() steps the timing of discovery sends from a
 * Service_discovery_config. First comes a repetition phase whose delay doubles from the base, then
 * a main phase repeating at the cyclic offer delay for offers only. Each call gets the send time
 * and whether the schedule is an offer's.
 */
#include "com/someip/sd_schedule.h"

#include <gtest/gtest.h>
#include <vector>

namespace sd_schedule_test {

namespace sip = ac::com::someip;
using sip::Sd_phase;
using sip::Sd_schedule;
using sip::Time;
using std::chrono::milliseconds;

const Time k_start{std::chrono::hours(1)};

sip::Service_discovery_config Timing() {
    sip::Service_discovery_config sd;
    sd.repetitions_base_delay_ms = 100;
    sd.repetitions_max = 3;
    sd.cyclic_offer_delay_ms = 1000;
    return sd;
}

TEST(SdScheduleTest, RepetitionsDoubleTheirDelayThenAnOfferGoesOnceACycle) {
    const auto sd = Timing();
    struct Step {
        Sd_phase phase;
        milliseconds next;  // after the message that went out at the start
    };
    // The initial wait's message, then three repetitions (100, 200, 400 ms), then cycles.
    const std::vector<Step> steps = {{Sd_phase::repetition, milliseconds(100)},
                                     {Sd_phase::repetition, milliseconds(200)},
                                     {Sd_phase::repetition, milliseconds(400)},
                                     {Sd_phase::main, milliseconds(1000)},
                                     {Sd_phase::main, milliseconds(1000)}};
    Sd_schedule offer;
    Sd_schedule find;
    // Every advance passes the same k_start, so next reads as the delay after that send: 100, 200
    // and 400 ms for repetitions_max of 3, then 1000 ms. A find parks at Time::max where an offer
    // would enter its main phase.
    for (std::size_t i = 0; i < steps.size(); ++i) {
        offer.advance(k_start, true, sd);
        EXPECT_EQ(offer.phase, steps[i].phase) << i;
        EXPECT_EQ(offer.next, k_start + steps[i].next) << i;
        find.advance(k_start, false, sd);
        EXPECT_EQ(find.next, steps[i].phase == Sd_phase::main ? Time::max() : k_start + steps[i].next)
            << "a find ends with its repetitions " << i;
    }
}

}  // namespace sd_schedule_test
