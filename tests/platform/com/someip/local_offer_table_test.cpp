/*
 * Tests the table of offers served from this process. It finds offers by interface and instance,
 * by service and instance number on the wire, or by endpoint and service. It adds due offer
 * entries to SD messages, and it answers finds to the finder or on the group. The fixture offers
 * two instances of one service, each on its own endpoint.
 */
#include "com/someip/local_offer_table.h"

#include "com/someip/local_endpoint.h"

#include <gtest/gtest.h>
#include <vector>

namespace local_offer_table_test {

namespace sip = ac::com::someip;
using ac::com::runtime::Instance_id;
using sip::Local_offer;
using sip::Sd_phase;
using sip::Time;
using std::chrono::milliseconds;

const Time k_start{std::chrono::hours(1)};

class LocalOfferTableTest : public ::testing::Test {
protected:
    // Instance n gets port 30500 + n, so instance 2 is offered on port 30502.
    LocalOfferTableTest() {
        sd.ttl_s = 3;
        service.interface = "zul::test::Demo";
        service.id = 0x4001;
        service.major_version = 1;
        for (std::uint16_t id = 1; id <= 2; ++id) {
            service.instances.push_back(sip::Instance_config{std::to_string(id), id, false, 0});
            auto endpoint = std::make_shared<sip::Local_endpoint>();
            endpoint->port = static_cast<std::uint16_t>(30500 + id);
            endpoints.push_back(endpoint);
        }
    }
    /// Instance `id` on the wire, in `phase`, next due at `next`.
    void Offer(std::uint16_t id, Sd_phase phase, Time next) {
        // The offer points into service.instances at index id - 1, so that vector must not grow
        // after an Offer call; it is filled only in the constructor.
        Local_offer offer{service.interface,
                          Instance_id(std::to_string(id)),
                          nullptr,
                          &service,
                          &service.instances[id - 1U],
                          endpoints[id - 1U],
                          {}};
        offer.schedule.phase = phase;
        offer.schedule.next = next;
        table.add(offer);
    }
    // Lists the instance ids of a message's entries, and fails the test on any entry that is not
    // an offer.
    static std::vector<std::uint16_t> Offered(const sip::Sd_message& message) {
        std::vector<std::uint16_t> instances;
        for (const auto& entry : message.entries) {
            EXPECT_EQ(entry.kind(), sip::Entry_type::offer_service);
            instances.push_back(entry.instance_id);
        }
        return instances;
    }

    sip::Service_discovery_config sd;
    sip::Service_config service;
    std::vector<std::shared_ptr<sip::Local_endpoint>> endpoints;
    sip::Local_offer_table table{sd, 0x7F000001};
};

TEST_F(LocalOfferTableTest, AnOfferEnteringTheCycleJoinsTheOffersInItSoThatOneMessageHoldsThem) {
    Offer(1, Sd_phase::main, k_start + milliseconds(300));
    Offer(2, Sd_phase::repetition, k_start);
    // Instance 2 is one repetition short of its maximum, so its next announcement is its last
    // repetition.
    table.find("zul::test::Demo", Instance_id("2"))->schedule.repetitions = sd.repetitions_max - 1;
    // Instance 2 is due at k_start, which is earlier than instance 1's k_start + 300 ms.
    EXPECT_EQ(table.next_due(), k_start);

    sip::Sd_message message;
    table.add_announcements(message, k_start);
    table.add_group_answers(message, k_start);
    EXPECT_EQ(Offered(message), std::vector<std::uint16_t>{2}) << "announced once, its group answer with it";
    const auto options = message.options_of(message.entries.front());
    ASSERT_EQ(options.size(), 1U);
    EXPECT_EQ(options[0]->port, 30502);
    EXPECT_EQ(message.entries.front().ttl, 3U);
    // After its last repetition, instance 2 takes instance 1's main-cycle time rather than a time
    // of its own. That is why both go out in the one message below.
    EXPECT_EQ(table.find("zul::test::Demo", Instance_id("2"))->schedule.next, k_start + milliseconds(300));

    message = sip::Sd_message{};
    table.add_announcements(message, k_start + milliseconds(300));
    EXPECT_EQ(Offered(message), (std::vector<std::uint16_t>{1, 2}));
}

TEST_F(LocalOfferTableTest, FindsAreAnsweredWithOneOfferToTheFinderOrOnTheGroupOnceAnInterval) {
    Offer(1, Sd_phase::main, k_start + std::chrono::hours(1));
    Offer(2, Sd_phase::main, k_start + std::chrono::hours(1));
    // The first find accepts any instance and major; the second asks for instance 2 at major 1;
    // the third asks for major 2, which this service (major 1) does not match.
    const auto any = sip::service_entry(sip::Entry_type::find_service, 0x4001, sip::k_any_instance,
                                        sip::k_any_major_version, sip::k_any_minor_version, 3);
    const auto second = sip::service_entry(sip::Entry_type::find_service, 0x4001, 2, 1, sip::k_any_minor_version, 3);
    const auto other_major = sip::service_entry(sip::Entry_type::find_service, 0x4001, 2, 2, 0, 3);
    sip::Sd_peer finder;
    sip::Sd_message reply;
    for (const auto& find : {any, second, other_major}) {
        table.answer_find(find, &reply, finder, k_start);
    }
    EXPECT_EQ(Offered(reply), (std::vector<std::uint16_t>{1, 2})) << "one offer each, however many finds";
    // Marks instance 1 as answered to this finder at k_start, so a find 50 ms later leaves it out.
    finder.answered(sip::instance_key(0x4001, 1), k_start);
    reply = sip::Sd_message{};
    table.answer_find(any, &reply, finder, k_start + milliseconds(50));
    EXPECT_EQ(Offered(reply), std::vector<std::uint16_t>{2}) << "instance 1 went to the finder lately";

    // Without the unicast flag: on the group, at most once an interval.
    sip::Sd_message group;
    table.add_group_answers(group, k_start);
    // Without a reply message, the answer is scheduled for the group and is due at once.
    table.answer_find(second, nullptr, finder, k_start);
    EXPECT_EQ(table.next_due(), k_start);
    table.add_group_answers(group, k_start);
    EXPECT_EQ(Offered(group), std::vector<std::uint16_t>{2});
    table.answer_find(second, nullptr, finder, k_start + milliseconds(10));
    table.answer_on_group(0x4001, 2, k_start + milliseconds(20));
    // The group answer sent at k_start starts a 100 ms interval. The find at +10 ms and the
    // request at +20 ms both wait for its end and then go out as one offer.
    EXPECT_EQ(table.next_due(), k_start + milliseconds(100)) << "both wait for the interval's end";
    group = sip::Sd_message{};
    table.add_group_answers(group, k_start + milliseconds(99));
    EXPECT_TRUE(group.entries.empty());
    table.add_group_answers(group, k_start + milliseconds(100));
    EXPECT_EQ(Offered(group), std::vector<std::uint16_t>{2});
}

TEST_F(LocalOfferTableTest, OffersAreFoundByInstanceAndEndpointAndANewOneJoinsOneWaitingToStart) {
    // Instance 1 is still waiting to start, at k_start + 40 ms.
    Offer(1, Sd_phase::initial_wait, k_start + milliseconds(40));
    sip::Sd_schedule fresh;
    fresh.next = k_start + milliseconds(90);
    // A fresh schedule due at +90 ms is pulled back to the waiting offer's +40 ms.
    EXPECT_EQ(table.initial_schedule(fresh).next, k_start + milliseconds(40));
    Offer(2, Sd_phase::main, k_start);
    EXPECT_EQ(table.on_wire(0x4001, 2)->instance, Instance_id("2"));
    EXPECT_EQ(table.on_endpoint(endpoints[0].get(), 0x4001)->instance, Instance_id("1"));
    // Instance 1's endpoint carries nothing of service 0x4002, so the lookup finds nothing.
    EXPECT_EQ(table.on_endpoint(endpoints[0].get(), 0x4002), nullptr);
    table.remove("zul::test::Demo", Instance_id("1"));
    EXPECT_EQ(table.find("zul::test::Demo", Instance_id("1")), nullptr);
    // With no offer waiting to start, the fresh schedule keeps its own time.
    EXPECT_EQ(table.initial_schedule(fresh).next, fresh.next);
    // No service config or endpoint: adding this offer leaves next_due at instance 2's time.
    Local_offer in_process{"zul::test::Local", Instance_id("1"), nullptr, nullptr, nullptr, nullptr, {}};
    table.add(in_process);  // served in this process only
    EXPECT_EQ(table.next_due(), k_start);
}

}  // namespace local_offer_table_test
