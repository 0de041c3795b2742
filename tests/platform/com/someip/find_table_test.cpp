/*
 * Drives a find table through one whole search for a configured service. Starting the search makes
 * a find entry due at once, and each add_due call puts the due entry into an SD message. Time
 * moves only to what next_due reports, so the repetition schedule is checked without real waits.
 */
#include "com/someip/find_table.h"

#include <gtest/gtest.h>

namespace find_table_test {

namespace sip = ac::com::someip;
using sip::Time;
using std::chrono::milliseconds;

const Time k_start{std::chrono::hours(1)};

TEST(FindTableTest, AServiceIsSearchedForInItsRepetitionsUntilFound) {
    sip::Deployment deployment;
    deployment.service_discovery.repetitions_base_delay_ms = 100;
    deployment.service_discovery.repetitions_max = 3;
    deployment.service_discovery.ttl_s = 3;
    sip::Service_config service;
    service.interface = "zul::test::Demo";
    service.id = 0x4001;
    service.major_version = 2;
    deployment.services.push_back(service);
    sip::Find_table finds(deployment);
    EXPECT_EQ(finds.next_due(), Time::max());
    finds.start(0x4001, k_start);
    EXPECT_TRUE(finds.searching(0x4001));
    EXPECT_EQ(finds.next_due(), k_start);

    sip::Sd_message message;
    // One millisecond before the start time, nothing is due, so no entry is added.
    finds.add_due(message, k_start - milliseconds(1));
    EXPECT_TRUE(message.entries.empty()) << "not due";
    Time now = k_start;
    std::size_t sent = 0;
    while (finds.searching(0x4001)) {
        message = sip::Sd_message{};
        finds.add_due(message, now);
        ASSERT_EQ(message.entries.size(), 1U);
        const sip::Sd_entry& find = message.entries.front();
        EXPECT_EQ(find.kind(), sip::Entry_type::find_service);
        EXPECT_EQ(find.service_id, 0x4001);
        EXPECT_EQ(find.instance_id, sip::k_any_instance);
        EXPECT_EQ(find.major_version, 2);
        EXPECT_EQ(find.minor_version, sip::k_any_minor_version);
        EXPECT_EQ(find.ttl, 3U);
        ++sent;
        // Jumps straight to the next repetition's time; if the table reports Time::max, now stays
        // where it is.
        now = finds.next_due() == Time::max() ? now : finds.next_due();
    }
    // With repetitions_max 3, this is four finds in all.
    EXPECT_EQ(sent, 4U) << "the first and three repetitions";
    finds.start(0x4001, now);
    // Stopping a search that was just restarted leaves nothing due.
    finds.stop(0x4001);  // found
    EXPECT_EQ(finds.next_due(), Time::max());
}

}  // namespace find_table_test
