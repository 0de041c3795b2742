#include "com/someip/someip_transport.h"

#include "com/runtime/component_singleton.h"
#include "com/someip/someip_bounds.h"
#include "com/testing/fake_provider.h"
#include "com/testing/test_client.h"
#include "platform/com/runtime/demo_service.h"
#include "platform/com/someip/holding_provider.h"
#include "platform/com/someip/raw_peer.h"
#include "support/log_capture.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <mutex>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using ac::com::cpp_binding::Method_call_processing_mode;
using ac::com::runtime::Component_singleton;
using ac::com::runtime::Instance_id;
using ac::com::runtime::Payload;
using ac::com::runtime::Reply;
using ac::com::someip::Rate;
using ac::com::someip::Someip_bounds;
using ac::com::someip::Someip_transport;
using demo::Counted;
using demo::Value;
using demo::WaitUntil;
using someip_test::Bytes;
using someip_test::ClosedByTheOtherEnd;
using someip_test::EchoRequest;
using someip_test::Loopback;
using someip_test::Tcp_client;
using someip_test::Tcp_listener;
using zul::com_testing::Encode;
using zul::com_testing::Fake_provider;
using zul::com_testing::Test_client;
namespace sip = ac::com::someip;

constexpr std::uint16_t k_demo = 0x4001;
const char* const k_demo_name = "zul::test::Demo";
const char* const k_bulk_name = "zul::test::Bulk";

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::uint32_t CountOf(const Value& value) {
    return value.empty() || !value.front().count ? 0xFFFFFFFFU : *value.front().count;
}

/// Keeps every sample's bytes as they arrive.
class Raw_recorder : public ac::com::runtime::Event_receiver {
public:
    void receive(const Payload& sample) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_samples.push_back(sample);
    }
    std::vector<Payload> samples() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_samples;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Payload> m_samples;
};

/// The instances a transport finds of a service, as its find handler sees them.
class Finder {
public:
    Finder(std::shared_ptr<ac::com::runtime::Transport> transport, std::string service)
        : m_transport(std::move(transport)), m_service(std::move(service)) {
        // The transport may still run a handler it took before stop_find: it keeps the state.
        auto state = m_state;
        m_search = m_transport->start_find(m_service, [state] {
            std::lock_guard<std::mutex> lock(state->mutex);
            state->changed.notify_all();
        });
    }
    ~Finder() { m_transport->stop_find(m_search); }

    std::vector<std::string> Instances() const {
        std::vector<std::string> names;
        for (const auto& id : m_transport->offered_instances(m_service, Instance_id("*"))) {
            names.push_back(id.to_string());
        }
        return names;
    }
    /// Waits until `instance` is offered (or, with `offered` false, is not).
    bool WaitFor(const std::string& instance, bool offered = true,
                 std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        std::unique_lock<std::mutex> lock(m_state->mutex);
        return m_state->changed.wait_for(lock, timeout, [&] {
            const auto names = Instances();
            return (std::find(names.begin(), names.end(), instance) != names.end()) == offered;
        });
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
    };
    std::shared_ptr<ac::com::runtime::Transport> m_transport;
    std::string m_service;
    std::shared_ptr<State> m_state{std::make_shared<State>()};
    std::uint64_t m_search{0};
};

/// Two transports on one SD port of their own: `server` on 127.0.0.1 (the
/// process's transport, so skeletons use it), `client` on 127.0.0.2.
class SomeipTransportTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_sd_port = someip_test::FreeUdpPort();
        server = std::make_shared<Someip_transport>(someip_test::TestDeployment("127.0.0.1", m_sd_port, 0x0A01));
        client = std::make_shared<Someip_transport>(someip_test::TestDeployment("127.0.0.2", m_sd_port, 0x0B01));
        Component_singleton::set_transport(server);
    }
    void TearDown() override {
        Component_singleton::set_transport(std::make_shared<ac::com::runtime::In_process_transport>());
    }

    /// Subscribes `from` to both eventgroups of both Demo instances, one
    /// entry per port, the first `entries` of them; true once all are acknowledged.
    bool SubscribeAll(someip_test::Raw_peer& sd, const std::string& from, const std::vector<std::uint16_t>& ports,
                      std::uint32_t ttl, std::size_t entries) {
        sip::Sd_message message;
        message.reboot = true;
        for (const std::uint16_t port : ports) {
            message.options.push_back(someip_test::Endpoint(from, port, sip::L4_protocol::udp));
            for (const std::uint16_t instance : {std::uint16_t{0x0001}, std::uint16_t{0x0002}}) {
                for (const std::uint16_t eventgroup : {std::uint16_t{0x0001}, std::uint16_t{0x0002}}) {
                    auto entry = someip_test::SdEntry(sip::Entry_type::subscribe_eventgroup, k_demo, instance, 1, ttl,
                                                      nullptr, eventgroup);
                    entry.entries.front().count_1 = 1;
                    entry.entries.front().index_1 = static_cast<std::uint8_t>(message.options.size() - 1);
                    message.entries.push_back(entry.entries.front());
                }
            }
        }
        message.entries.resize(std::min(entries, message.entries.size()));
        sd.Send(someip_test::SdDatagram(message, m_sd_session++), "127.0.0.1", m_sd_port);
        std::size_t acknowledged = 0;
        sip::Sd_message answer;
        while (
            acknowledged < message.entries.size() &&
            sd.ReceiveSd([](const sip::Sd_entry& e) { return e.kind() == sip::Entry_type::subscribe_eventgroup_ack; },
                         answer)) {
            for (const auto& entry : answer.entries) {
                if (entry.ttl == 0) {
                    return false;
                }
                ++acknowledged;
            }
        }
        return acknowledged == message.entries.size();
    }

    /// A transport at 127.0.0.5 whose sockets queue a few dozen small
    /// datagrams, so that another address fills one with a few thousand.
    std::shared_ptr<Someip_transport> NarrowConsumer(std::uint16_t client_id) const {
        auto deployment = someip_test::TestDeployment("127.0.0.5", m_sd_port, client_id);
        deployment.udp_receive_buffer = 16384;
        return std::make_shared<Someip_transport>(deployment);
    }

    /// A transport at 127.0.0.4 on `clock`, which sends no offer of its own while the clock stands.
    std::shared_ptr<Someip_transport> Standing(const someip_test::Manual_clock& clock) const {
        auto deployment = someip_test::TestDeployment("127.0.0.4", m_sd_port, 0x0C01);
        deployment.service_discovery.initial_delay_min_ms = deployment.service_discovery.initial_delay_max_ms = 60000;
        return std::make_shared<Someip_transport>(deployment, clock.function());
    }

    std::uint16_t m_sd_port{0};
    std::uint16_t m_sd_session{1};
    std::shared_ptr<Someip_transport> server;
    std::shared_ptr<Someip_transport> client;
};

/// An SD message finding Demo's `instance` (0xFFFF: any), of any minor version.
sip::Sd_message DemoFind(std::uint16_t instance = 0xFFFF) {
    auto find = someip_test::SdEntry(sip::Entry_type::find_service, k_demo, instance, 0xFF, 3);
    find.entries.front().minor_version = sip::k_any_minor_version;
    return find;
}

/// True once `finder` has Demo's offer in answer to a find it sent to `to`
/// (two in one message, which the answer fits): the datagrams it sent there
/// before have been read.
bool FindAnswered(someip_test::Raw_peer& finder, const char* to, std::uint16_t sd_port,
                  std::uint16_t instance = 0xFFFF) {
    auto find = DemoFind(instance);
    find.entries.push_back(find.entries.front());
    finder.Send(someip_test::SdDatagram(find, 1), to, sd_port);
    sip::Sd_message offer;
    return finder.ReceiveSd([](const sip::Sd_entry& e) { return e.kind() == sip::Entry_type::offer_service; }, offer);
}

/// The Demo skeleton on `instance`, with both fields set: `add` fails with
/// detail 7 when its first argument is 0.
std::unique_ptr<demo::Demo_skeleton> OfferDemo(const std::string& instance) {
    auto skeleton = std::make_unique<demo::Demo_skeleton>(
        instance, Method_call_processing_mode::kEvent, [](std::uint32_t a, std::uint32_t b) {
            eb::com::Promise<std::uint32_t> promise;
            if (a == 0) {
                promise.set_exception(std::make_exception_ptr(demo::Add_failed(7)));
            } else {
                promise.set_value(a + b);
            }
            return promise.get_future();
        });
    skeleton->counters.Update(Counted(1));
    skeleton->values.Update(Counted(10));
    skeleton->values.RegisterSetHandler([](const Value& value) {
        eb::com::Promise<Value> promise;
        promise.set_value(value);
        return promise.get_future();
    });
    skeleton->OfferService();
    return skeleton;
}

TEST_F(SomeipTransportTest, SkeletonIsFoundSubscribedReadWrittenAndCalledOverTheWire) {
    auto skeleton = OfferDemo("1");
    Finder finder(client, k_demo_name);
    ASSERT_TRUE(finder.WaitFor("1"));

    Test_client consumer(k_demo_name, "1", client);
    auto counters = consumer.subscribe<Value>(0);
    ASSERT_TRUE(counters->wait_for(1));  // the field's value at subscription
    EXPECT_EQ(CountOf(counters->samples()[0]), 1U);
    skeleton->counters.Update(Counted(2));
    ASSERT_TRUE(counters->wait_for(2));
    EXPECT_EQ(CountOf(counters->samples()[1]), 2U);

    EXPECT_EQ(CountOf(consumer.call_for<Value>(0)), 2U);
    EXPECT_EQ(CountOf(consumer.call_for<Value>(2, Counted(20))), 20U);
    EXPECT_EQ(CountOf(consumer.call_for<Value>(1)), 20U);
    EXPECT_EQ(consumer.call_for<std::uint32_t>(3, std::uint32_t{2}, std::uint32_t{3}), 5U);

    // Application error 5 travels as return code 0x25 with its payload.
    const Reply failed = consumer.call(3, Encode(std::uint32_t{0}) + Encode(std::uint32_t{3}));
    EXPECT_EQ(failed.kind, Reply::Kind::application_error);
    EXPECT_EQ(failed.return_code, 5);
    EXPECT_EQ(failed.payload, Bytes{7});

    const Reply malformed = consumer.call(3, Bytes{0x00});
    EXPECT_EQ(malformed.kind, Reply::Kind::platform_error);
    EXPECT_EQ(malformed.return_code, 0x09) << malformed.error_text;

    const Reply no_id = consumer.call(9, {});
    EXPECT_EQ(no_id.kind, Reply::Kind::platform_error);
    EXPECT_EQ(no_id.return_code, 0x03) << no_id.error_text;

    const Reply too_large = consumer.call(3, Bytes(70000, 0));
    EXPECT_EQ(too_large.kind, Reply::Kind::platform_error);
    EXPECT_NE(too_large.error_text.find("too large for UDP"), std::string::npos) << too_large.error_text;
}

TEST_F(SomeipTransportTest, ProxyFollowsAProviderThatGoesAndComesBack) {
    Fake_provider provider(k_demo_name, "2", server);
    provider.set_field(0, Counted(5));
    provider.answer_with(3, std::uint32_t{42});
    provider.offer();

    Component_singleton::set_transport(client);
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> seen;  // one entry per handler run: the instances, joined
    auto search = ac::com::cpp_binding::proxy::Proxy_impl<demo::Demo>::start_find_service(
        [&](std::vector<ac::com::cpp_binding::proxy::Handle_type> handles) {
            std::string names;
            for (const auto& handle : handles) {
                names += handle.get_instance_id().to_string();
            }
            std::lock_guard<std::mutex> lock(mutex);
            seen.push_back(names);
            changed.notify_all();
        },
        "*");
    const auto wait_for = [&](const std::string& names) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(5), [&] { return !seen.empty() && seen.back() == names; });
    };
    ASSERT_TRUE(wait_for("2"));

    {
        demo::Demo_proxy proxy(ac::com::cpp_binding::proxy::Handle_type(k_demo_name, Instance_id("2"), client));
        std::atomic<std::uint32_t> last{0};
        proxy.counters.set_receive_handler([&] {
            proxy.counters.update();
            for (const auto& sample : proxy.counters.get_cached_samples()) {
                last = CountOf(*sample);
            }
        });
        proxy.counters.subscribe(1);
        ASSERT_TRUE(WaitUntil([&] { return last == 5; }));
        provider.set_field(0, Counted(6));
        ASSERT_TRUE(WaitUntil([&] { return last == 6; }));
        EXPECT_EQ(proxy.add(1, 2).get(), 42U);
    }

    provider.withdraw();  // StopOffer
    ASSERT_TRUE(wait_for(""));
    provider.offer();
    ASSERT_TRUE(wait_for("2"));
}

TEST_F(SomeipTransportTest, OfferedInstanceKeepsItsProviderWhileAnotherHostOffersIt) {
    someip_test::Jumping_clock clock;
    client.reset();
    client = std::make_shared<Someip_transport>(someip_test::TestDeployment("127.0.0.2", m_sd_port, 0x0B01),
                                                clock.function());
    Fake_provider provider(k_demo_name, "2", server);
    provider.set_field(0, Counted(5));
    provider.answer_with(3, std::uint32_t{42});
    provider.offer();
    Finder finder(client, k_demo_name);
    ASSERT_TRUE(finder.WaitFor("2"));
    Test_client consumer(k_demo_name, "2", client);
    auto counters = consumer.subscribe<Value>(0);
    ASSERT_TRUE(counters->wait_for(1));

    // Another host offers the instance and withdraws it, again and again:
    // neither is believed while the first provider is alive.
    someip_test::Raw_peer rogue("127.0.0.3", m_sd_port);
    someip_test::Raw_peer rogue_service("127.0.0.3", 0);
    const auto endpoint = someip_test::Endpoint("127.0.0.3", rogue_service.port(), sip::L4_protocol::udp);
    const auto offer = someip_test::SdEntry(sip::Entry_type::offer_service, k_demo, 0x0002, 1, 60, &endpoint);
    const auto stop = someip_test::SdEntry(sip::Entry_type::offer_service, k_demo, 0x0002, 1, 0, &endpoint);
    std::uint16_t session = 1;
    for (std::uint32_t round = 0; round < 5; ++round) {
        rogue.Send(someip_test::SdDatagram(offer, session++), "127.0.0.2", m_sd_port);
        rogue.Send(someip_test::SdDatagram(stop, session++), "127.0.0.2", m_sd_port);
        const Reply reply = consumer.call(3, Encode(round) + Encode(round));
        ASSERT_EQ(reply.kind, Reply::Kind::ok) << "round " << round << ": " << reply.error_text;
        EXPECT_EQ(reply.payload, Encode(std::uint32_t{42}));
        provider.set_field(0, Counted(6 + round));
        ASSERT_TRUE(counters->wait_for(2 + round)) << "round " << round;
        EXPECT_EQ(CountOf(counters->samples().back()), 6 + round);
    }
    EXPECT_FALSE(rogue.Pending()) << "subscribed to the other host";

    // Withdrawn, the instance is kept for the provider, which served the
    // client, from a host that served it nothing; then it goes to the next
    // host that offers it, which may move it to another port.
    provider.withdraw();
    ASSERT_TRUE(finder.WaitFor("2", false));
    rogue.Send(someip_test::SdDatagram(offer, session++), "127.0.0.2", m_sd_port);
    // A subscription the client refuses, answered once the offer was read.
    someip_test::Raw_peer marker("127.0.0.9", 0);
    const auto nowhere = someip_test::Endpoint("127.0.0.9", 9, sip::L4_protocol::udp);
    marker.Send(
        someip_test::SdDatagram(
            someip_test::SdEntry(sip::Entry_type::subscribe_eventgroup, k_demo, 0x0002, 1, 3, &nowhere, 0x0001), 1),
        "127.0.0.2", m_sd_port);
    sip::Sd_message nack;
    ASSERT_TRUE(marker.ReceiveSd(
        [](const sip::Sd_entry& e) { return e.kind() == sip::Entry_type::subscribe_eventgroup_ack; }, nack));
    EXPECT_FALSE(rogue.Pending()) << "subscribed to the other host while the place is kept";
    clock.jump(Someip_bounds::provider_return);
    rogue.Send(someip_test::SdDatagram(offer, session++), "127.0.0.2", m_sd_port);
    sip::Sd_message subscribe;
    ASSERT_TRUE(rogue.ReceiveSd(
        [](const sip::Sd_entry& e) { return e.kind() == sip::Entry_type::subscribe_eventgroup && e.ttl > 0; },
        subscribe));
    someip_test::Raw_peer moved_service("127.0.0.3", 0);
    const auto moved = someip_test::Endpoint("127.0.0.3", moved_service.port(), sip::L4_protocol::udp);
    rogue.Send(someip_test::SdDatagram(
                   someip_test::SdEntry(sip::Entry_type::offer_service, k_demo, 0x0002, 1, 60, &moved), session++),
               "127.0.0.2", m_sd_port);
    ASSERT_TRUE(rogue.ReceiveSd(
        [](const sip::Sd_entry& e) { return e.kind() == sip::Entry_type::subscribe_eventgroup && e.ttl > 0; },
        subscribe));
    // The subscription awaited above may answer a renewal of the first offer,
    // so a call may still go to the old port: call until one reaches the new.
    Bytes request;
    bool moved_reached = false;
    for (int attempt = 0; attempt < 25 && !moved_reached; ++attempt) {
        client->call(k_demo_name, Instance_id("2"), 3, Encode(std::uint32_t{1}) + Encode(std::uint32_t{2}),
                     [](Reply) {});
        moved_reached = moved_service.Receive(request, std::chrono::milliseconds(200));
    }
    ASSERT_TRUE(moved_reached);
    EXPECT_EQ(sip::read_header(request.data()).method_id, 0x0004);
}

TEST_F(SomeipTransportTest, AnInstanceMovedToAnotherEndpointLeavesTheOthersOffered) {
    test_support::LogCapture log;
    Finder finder(client, k_demo_name);
    someip_test::Raw_peer sd("127.0.0.3", m_sd_port);
    std::uint16_t session = 1;
    const auto offer = [&](std::uint16_t instance, std::uint16_t port) {
        const auto endpoint = someip_test::Endpoint("127.0.0.3", port, sip::L4_protocol::udp);
        sd.Send(
            someip_test::SdDatagram(
                someip_test::SdEntry(sip::Entry_type::offer_service, k_demo, instance, 1, 60, &endpoint), session++),
            "127.0.0.2", m_sd_port);
    };
    offer(0x0001, 40001);
    ASSERT_TRUE(finder.WaitFor("1"));
    offer(0x0002, 40002);
    ASSERT_TRUE(finder.WaitFor("2"));
    offer(0x0001, 40003);  // the first instance taken moves
    ASSERT_TRUE(WaitUntil([&] { return log.Contains("offered elsewhere"); }));
    for (const auto& text : log.Texts()) {
        EXPECT_FALSE(text.find("Someip_service_lost") != std::string::npos &&
                     text.find("\"instance\":\"2\"") != std::string::npos)
            << text;
    }
    auto instances = finder.Instances();
    std::sort(instances.begin(), instances.end());
    EXPECT_EQ(instances, (std::vector<std::string>{"1", "2"}));
}

TEST_F(SomeipTransportTest, SixtyFourKibibytesTravelOverTcp) {
    Fake_provider provider(k_bulk_name, "1", server);
    const Payload blob(64 * 1024, 0x5A);
    provider.set_field_bytes(0, blob);
    provider.answer(0, [](const Payload& request) {
        Reply reply;
        reply.payload = request;
        std::reverse(reply.payload.begin(), reply.payload.end());
        return reply;
    });
    provider.offer();
    Finder finder(client, k_bulk_name);
    ASSERT_TRUE(finder.WaitFor("1"));

    auto recorder = std::make_shared<Raw_recorder>();
    const std::uint64_t subscription = client->subscribe(k_bulk_name, Instance_id("1"), 0, recorder);
    ASSERT_TRUE(WaitUntil([&] { return !recorder->samples().empty(); }));
    EXPECT_EQ(recorder->samples().front(), blob);

    Payload request(64 * 1024 + 3);
    for (std::size_t i = 0; i < request.size(); ++i) {
        request[i] = static_cast<std::uint8_t>(i * 7);
    }
    Test_client consumer(k_bulk_name, "1", client);
    const Reply reply = consumer.call(0, request);
    ASSERT_EQ(reply.kind, Reply::Kind::ok) << reply.error_text;
    EXPECT_EQ(reply.payload, Payload(request.rbegin(), request.rend()));
    client->unsubscribe(subscription);
}

TEST_F(SomeipTransportTest, ConnectionsToAPeerEndWithItsOfferAndWithItsLife) {
    // A TCP eventgroup: the client connects before it subscribes, and lets
    // the connection go when the offer is withdrawn.
    Tcp_listener service("127.0.0.3");
    someip_test::Raw_peer sd("127.0.0.3", m_sd_port);
    const auto endpoint = someip_test::Endpoint("127.0.0.3", service.port(), sip::L4_protocol::tcp);
    const auto offer = [&](std::uint32_t ttl, std::uint16_t session) {
        sd.Send(someip_test::SdDatagram(
                    someip_test::SdEntry(sip::Entry_type::offer_service, 0x4002, 0x0001, 3, ttl, &endpoint), session),
                "127.0.0.2", m_sd_port);
    };
    Finder finder(client, k_bulk_name);
    offer(60, 1);
    ASSERT_TRUE(finder.WaitFor("1"));
    client->subscribe(k_bulk_name, Instance_id("1"), 0, std::make_shared<Raw_recorder>());
    ASSERT_TRUE(service.Accept());
    offer(0, 2);
    EXPECT_TRUE(service.Closed()) << "connection kept after StopOffer";

    // The server lets go of the connection a client's subscription named
    // when that client restarts, whether or not a FIN came; another
    // connection from its address may be another program's, and stays.
    Fake_provider bulk(k_bulk_name, "1", server);
    bulk.answer(0, [](const Payload&) { return Reply{}; });
    bulk.offer();
    Tcp_client subscribed(server->tcp_port(), "127.0.0.3");
    Tcp_client other(server->tcp_port(), "127.0.0.3");
    ASSERT_TRUE(someip_test::SubscribeOverTcp(sd, subscribed, "127.0.0.3", m_sd_port, 5));
    sip::Header request = EchoRequest(0x0C04);
    other.Send(someip_test::Message(request));
    Bytes answer;
    ASSERT_TRUE(other.Receive(answer, sip::k_header_size));  // accepted
    const auto find = someip_test::SdEntry(sip::Entry_type::find_service, 0x4999, 0xFFFF, 0xFF, 3);
    sd.Send(someip_test::SdDatagram(find, 1), "127.0.0.1", m_sd_port);  // reboot flag, session back to 1
    EXPECT_TRUE(subscribed.Closed()) << "connection kept after the peer's reboot";
    request.session_id = 2;
    other.Send(someip_test::Message(request));
    ASSERT_TRUE(other.Receive(answer, sip::k_header_size));
    EXPECT_EQ(answer.size(), sip::k_header_size) << "a connection no subscription of the peer named closed";
}

TEST_F(SomeipTransportTest, TcpStreamIsFramedByLengthAndALengthBeyondTheLimitEndsIt) {
    Fake_provider provider(k_bulk_name, "1", server);
    provider.answer(0, [](const Payload& request) {
        Reply reply;
        reply.payload = request;
        return reply;
    });
    provider.offer();
    Tcp_client peer(server->tcp_port());
    ASSERT_TRUE(peer.connected());
    sip::Header request = EchoRequest(0x0C02);
    // Two requests in one write, the second with a wrong interface version.
    sip::Header wrong = request;
    wrong.session_id = 2;
    wrong.interface_version = 1;
    peer.Send(someip_test::Message(request, Bytes{1, 2, 3}) + someip_test::Message(wrong, Bytes{4}));
    Bytes answers;
    ASSERT_TRUE(peer.Receive(answers, 2 * sip::k_header_size + 3));
    ASSERT_EQ(answers.size(), 2 * sip::k_header_size + 3);
    EXPECT_EQ(sip::read_header(answers.data()).message_type, 0x80);
    EXPECT_EQ(Bytes(answers.begin() + sip::k_header_size, answers.begin() + sip::k_header_size + 3), (Bytes{1, 2, 3}));
    const sip::Header refused = sip::read_header(answers.data() + sip::k_header_size + 3);
    EXPECT_EQ(refused.session_id, 2);
    EXPECT_EQ(refused.return_code, 0x08);

    // A length the stream cannot be followed past: the connection ends.
    Bytes huge = someip_test::Message(request);
    huge[4] = 0x7F;
    peer.Send(huge);
    Bytes rest;
    ASSERT_TRUE(peer.Receive(rest, 1));
    EXPECT_TRUE(rest.empty());
}

TEST_F(SomeipTransportTest, PeerThatClosesWhileItsAnswerIsWrittenLeavesTheServerServing) {
    Fake_provider provider(k_bulk_name, "1", server);
    provider.answer(0, [](const Payload&) { return Reply{}; });
    provider.offer();
    sip::Header request = EchoRequest(0x0C03);
    request.service_id = 0x4999;  // answered at once, E_UNKNOWN_SERVICE
    // The end of the stream is read right after the request, while the
    // answer's write is still to complete.
    for (int i = 0; i < 20; ++i) {
        Tcp_client peer(server->tcp_port());
        ASSERT_TRUE(peer.connected());
        peer.Send(someip_test::Message(request));
        peer.Finish();
        Bytes answer;
        ASSERT_TRUE(peer.Receive(answer, sip::k_header_size));
    }
    Tcp_client peer(server->tcp_port());
    request.service_id = 0x4002;
    peer.Send(someip_test::Message(request));
    Bytes answer;
    ASSERT_TRUE(peer.Receive(answer, sip::k_header_size));
    ASSERT_EQ(answer.size(), sip::k_header_size);
    EXPECT_EQ(sip::read_header(answer.data()).message_type, 0x80);
}

/// A provider whose every call throws before it answers.
class Throwing_provider : public ac::com::runtime::Service_provider {
public:
    void call(std::uint16_t, Payload, ac::com::runtime::Reply_handler) override {
        throw std::runtime_error("provider failed");
    }
    void send_initial_value(std::uint16_t, ac::com::runtime::Event_receiver&) override {}
};

/// A receiver that throws on every sample after counting it.
class Throwing_receiver : public ac::com::runtime::Event_receiver {
public:
    void receive(const Payload&) override {
        ++count;
        throw std::runtime_error("receiver failed");
    }
    std::atomic<int> count{0};
};

TEST_F(SomeipTransportTest, HandlersThatThrowNeitherStopTheTransportNorGoUnanswered) {
    server->offer(k_demo_name, Instance_id("1"), std::make_shared<Throwing_provider>());
    Fake_provider bulk(k_bulk_name, "1", server);
    bulk.set_field_bytes(0, Payload{1});
    bulk.offer();
    Finder demo(client, k_demo_name);
    Finder bulks(client, k_bulk_name);
    ASSERT_TRUE(demo.WaitFor("1"));
    ASSERT_TRUE(bulks.WaitFor("1"));

    const Reply failed = Test_client(k_demo_name, "1", client).call(3, {});
    EXPECT_EQ(failed.kind, Reply::Kind::platform_error);
    EXPECT_EQ(failed.return_code, 0x01) << failed.error_text;

    auto throwing = std::make_shared<Throwing_receiver>();
    client->subscribe(k_bulk_name, Instance_id("1"), 0, throwing);
    ASSERT_TRUE(WaitUntil([&] { return throwing->count == 1; }));
    bulk.set_field_bytes(0, Payload{2});
    ASSERT_TRUE(WaitUntil([&] { return throwing->count == 2; }));
    server->stop_offer(k_demo_name, Instance_id("1"));
}

TEST_F(SomeipTransportTest, RequestsAreAnsweredAsTheProtocolSaysForEachFault) {
    auto skeleton = OfferDemo("1");
    someip_test::Raw_peer peer("127.0.0.3", 0);
    sip::Header good;
    good.service_id = k_demo;
    good.method_id = 0x0004;  // add
    good.client_id = 0x0C01;
    good.interface_version = 1;
    good.message_type = 0x00;
    const Bytes arguments = Encode(std::uint32_t{2}) + Encode(std::uint32_t{3});

    struct Case {
        const char* name;
        void (*change)(sip::Header&);
        Bytes payload;
        std::uint8_t type;
        std::uint8_t code;
        Bytes answer;
    };
    const std::vector<Case> cases = {
        {"good", [](sip::Header&) {}, arguments, 0x80, 0x00, Encode(std::uint32_t{5})},
        {"protocol version", [](sip::Header& h) { h.protocol_version = 2; }, arguments, 0x81, 0x07, {}},
        {"unknown service", [](sip::Header& h) { h.service_id = 0x4999; }, arguments, 0x81, 0x02, {}},
        {"unknown method", [](sip::Header& h) { h.method_id = 0x0077; }, arguments, 0x81, 0x03, {}},
        {"interface version", [](sip::Header& h) { h.interface_version = 2; }, arguments, 0x81, 0x08, {}},
        {"SOME/IP-TP request", [](sip::Header& h) { h.message_type = 0x20; }, arguments, 0x81, 0x0A, {}},
        {"arguments cut short", [](sip::Header&) {}, Bytes{0, 0, 0}, 0x81, 0x09, {}},
        {"application error", [](sip::Header&) {}, Encode(std::uint32_t{0}) + Encode(std::uint32_t{1}), 0x81, 0x25,
         Bytes{7}},
    };
    std::uint16_t session = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sip::Header header = good;
        header.session_id = session++;
        c.change(header);
        peer.Send(someip_test::Message(header, c.payload), "127.0.0.1", server->udp_port());
        Bytes datagram;
        ASSERT_TRUE(peer.Receive(datagram));
        ASSERT_GE(datagram.size(), sip::k_header_size);
        const sip::Header answer = sip::read_header(datagram.data());
        EXPECT_EQ(answer.service_id, header.service_id);
        EXPECT_EQ(answer.method_id, header.method_id);
        EXPECT_EQ(answer.client_id, header.client_id);
        EXPECT_EQ(answer.session_id, header.session_id);
        EXPECT_EQ(answer.interface_version, header.interface_version);
        EXPECT_EQ(answer.protocol_version, 1);
        EXPECT_EQ(answer.message_type, c.type);
        EXPECT_EQ(answer.return_code, c.code);
        EXPECT_EQ(Bytes(datagram.begin() + sip::k_header_size, datagram.end()), c.answer);
    }

    // No error goes to REQUEST_NO_RETURN, to a request naming an event id or
    // carrying a return code (of an unknown service and cut short as well),
    // nor to a datagram shorter than a header; a request whose length runs
    // past its datagram is malformed.
    const std::vector<void (*)(sip::Header&)> unanswered = {
        [](sip::Header& h) { h.message_type = 0x01; },
        [](sip::Header& h) { h.method_id = 0x8001; },
        [](sip::Header& h) { h.return_code = 0x01; },
        [](sip::Header& h) {
            h.return_code = 0x02;
            h.service_id = 0x4999;
        },
    };
    for (const auto& change : unanswered) {
        sip::Header header = good;
        change(header);
        Bytes request = someip_test::Message(header, arguments);
        peer.Send(request, "127.0.0.1", server->udp_port());
        request.pop_back();
        peer.Send(request, "127.0.0.1", server->udp_port());
    }
    peer.Send(Bytes{0x40, 0x01, 0x00}, "127.0.0.1", server->udp_port());
    sip::Header cut = good;
    cut.session_id = 0x0777;
    Bytes overlong = someip_test::Message(cut, arguments);
    overlong.resize(overlong.size() - 1);
    peer.Send(overlong, "127.0.0.1", server->udp_port());
    Bytes datagram;
    ASSERT_TRUE(peer.Receive(datagram));
    const sip::Header answer = sip::read_header(datagram.data());
    EXPECT_EQ(answer.session_id, 0x0777);
    EXPECT_EQ(answer.return_code, 0x09);
}

TEST_F(SomeipTransportTest, ProviderThatCannotBeReachedIsTakenAsWithdrawn) {
    // A host offers an instance for ever and is gone: its TCP endpoint
    // refuses or does not accept the connection, or its UDP endpoint never
    // answers the subscription. Once it is taken as withdrawn (TCP refused
    // at once, the others within ttl_s), the real provider's offer is taken.
    struct Case {
        const char* name;
        const char* service;
        sip::L4_protocol protocol;
        bool refused;  // the connection: refused at once, or not accepted
    };
    for (const Case& test : {Case{"UDP, subscription not answered", k_demo_name, sip::L4_protocol::udp, false},
                             Case{"TCP, connection not accepted", k_bulk_name, sip::L4_protocol::tcp, false},
                             Case{"TCP, connection refused", k_bulk_name, sip::L4_protocol::tcp, true}}) {
        SCOPED_TRACE(test.name);
        test_support::LogCapture log;
        someip_test::Manual_clock clock;
        auto consumer = std::make_shared<Someip_transport>(someip_test::TestDeployment("127.0.0.6", m_sd_port, 0x0C01),
                                                           clock.function());
        auto recorder = std::make_shared<Raw_recorder>();
        consumer->subscribe(test.service, Instance_id("1"), 0, recorder);
        Finder finder(consumer, test.service);

        // Its endpoint: a bound socket that does not listen, or one whose
        // backlog a first connection fills, so that SYNs go unanswered.
        const int endpoint = ::socket(AF_INET, test.protocol == sip::L4_protocol::udp ? SOCK_DGRAM : SOCK_STREAM, 0);
        const int filler = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = Loopback("127.0.0.3", 0);
        socklen_t size = sizeof address;
        ASSERT_EQ(::bind(endpoint, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::getsockname(endpoint, reinterpret_cast<sockaddr*>(&address), &size);
        if (test.protocol == sip::L4_protocol::tcp && !test.refused) {
            ASSERT_EQ(::listen(endpoint, 0), 0);
            ASSERT_EQ(::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        }
        {
            someip_test::Raw_peer gone("127.0.0.3", 0);
            const auto option = someip_test::Endpoint("127.0.0.3", ntohs(address.sin_port), test.protocol);
            gone.Send(someip_test::SdDatagram(
                          someip_test::SdEntry(
                              sip::Entry_type::offer_service, test.protocol == sip::L4_protocol::udp ? k_demo : 0x4002,
                              0x0001, test.protocol == sip::L4_protocol::udp ? 1 : 3, sip::k_ttl_infinite, &option),
                          1),
                      "127.0.0.6", m_sd_port);
            // A refused connection lets it go at once.
            ASSERT_TRUE(test.refused ? WaitUntil([&] { return log.Contains("not reachable"); }) : finder.WaitFor("1"));
        }

        Fake_provider provider(test.service, "1", server);
        provider.set_field_bytes(0, Bytes{5});
        provider.offer();
        if (!test.refused) {
            // Within ttl_s (1 s) the first offer holds.
            ASSERT_TRUE(WaitUntil([&] { return log.Contains("which 127.0.0.3:"); }));
            EXPECT_TRUE(recorder->samples().empty());
            clock.advance(std::chrono::seconds(1));
        }
        EXPECT_TRUE(WaitUntil([&] { return !recorder->samples().empty(); })) << "the real provider not taken";
        EXPECT_TRUE(log.Contains("not reachable")) << "no line says why the first one was let go";
        ::close(filler);
        ::close(endpoint);
    }
}

/// The refusals waiting at `peer` with `code`; the others are read and dropped.
std::size_t RefusalsAt(const someip_test::Raw_peer& peer, ac::com::runtime::Platform_error code) {
    std::size_t refusals = 0;
    for (Bytes answer; peer.Pending() && peer.Receive(answer);) {
        refusals += answer.size() >= sip::k_header_size &&
                    sip::read_header(answer.data()).return_code == static_cast<std::uint8_t>(code);
    }
    return refusals;
}

TEST_F(SomeipTransportTest, OneSendersRequestsInProgressLeaveRoomForTheOthers) {
    auto provider = std::make_shared<someip_test::Holding_provider>();
    server->offer(k_demo_name, Instance_id("1"), provider);
    someip_test::Raw_peer flood("127.0.0.3", 0);
    const auto begun = std::chrono::steady_clock::now();
    // 1,100 requests from one address, more than the process serves at once.
    std::uint16_t session = 0;
    for (int datagram = 0; datagram < 110; ++datagram) {
        Bytes requests;
        for (int i = 0; i < 10; ++i) {
            requests = requests + someip_test::DemoRequest(++session);
        }
        flood.Send(requests, "127.0.0.1", server->udp_port());
    }
    // Another host's request, read after them, is served beside them, and answered.
    someip_test::Raw_peer other("127.0.0.4", 0);
    other.Send(someip_test::DemoRequest(0x7777), "127.0.0.1", server->udp_port());
    ASSERT_TRUE(WaitUntil([&] { return provider->calls() == 65 || other.Pending(); }));
    ASSERT_EQ(provider->calls(), 65U) << "refused";
    const std::size_t refused = RefusalsAt(flood, ac::com::runtime::Platform_error::not_ready);
    EXPECT_GE(refused, 1U) << "the sender learns it is refused";
    // Within the refusals answered to one address: a burst, and what the time since refilled.
    const Rate rate = Someip_bounds::refusal_answers_per_sender;
    EXPECT_LE(refused, rate.burst + static_cast<std::size_t>((std::chrono::steady_clock::now() - begun) / rate.period));
    provider->AnswerAll();
    Bytes answer;
    ASSERT_TRUE(other.Receive(answer));
    EXPECT_EQ(sip::read_header(answer.data()).session_id, 0x7777);
    EXPECT_EQ(sip::read_header(answer.data()).return_code, 0);
    // Answered requests make room again.
    flood.Send(someip_test::DemoRequest(++session), "127.0.0.1", server->udp_port());
    EXPECT_TRUE(WaitUntil([&] { return provider->calls() == 66; }));
}

/// Demo "1" served at 127.0.0.6 on a clock that moves when told, each call
/// held unanswered until told. The calls held go before the transport: they
/// hold its sockets.
struct Holding_port {
    Holding_port(std::uint16_t sd_port, std::uint16_t client_id)
        : served(std::make_shared<Someip_transport>(someip_test::TestDeployment("127.0.0.6", sd_port, client_id),
                                                    clock.function())) {
        served->offer(k_demo_name, Instance_id("1"), provider);
    }
    void Send(const someip_test::Raw_peer& from, const Bytes& requests) const {
        from.Send(requests, "127.0.0.6", served->udp_port());
    }

    someip_test::Manual_clock clock;
    std::shared_ptr<Someip_transport> served;
    std::shared_ptr<someip_test::Holding_provider> provider{std::make_shared<someip_test::Holding_provider>()};
};

/// Sends `count` Demo requests from `from` in one datagram, of `method`
/// (`add` by default), numbered on from `session`.
void SendRequests(const Holding_port& port, const someip_test::Raw_peer& from, std::size_t count,
                  std::uint16_t& session, std::uint16_t method = 0x0004) {
    Bytes requests;
    for (std::size_t i = 0; i < count; ++i) {
        requests = requests + someip_test::DemoRequest(++session, method);
    }
    port.Send(from, requests);
}

TEST_F(SomeipTransportTest, AReaderReadSteadilyIsServedAndToldWhenRefusedWhileLaterOnesHoldAllElse) {
    Holding_port port(m_sd_port, 0x0D05);
    const auto& provider = port.provider;
    // A reader is served 5 times in a second, what a tester does: from the
    // next second on it is a senior.
    someip_test::Raw_peer reader("127.0.0.4", 0);
    std::uint16_t session = 0;
    for (int read = 0; read < 5; ++read) {
        SendRequests(port, reader, 1, session);
    }
    ASSERT_TRUE(WaitUntil([&] { return provider->calls() == 5; }));
    port.clock.advance(std::chrono::seconds(1));
    // 64 addresses spend the refusals answered to all at once, with
    // requests of a service not offered; then 16 that came later send 64
    // requests each: as many as may be in flight.
    const std::size_t burst = Someip_bounds::refusal_answers_per_sender.burst;
    for (std::size_t address = 1; address * burst <= Someip_bounds::refusal_answers.burst; ++address) {
        someip_test::Raw_peer refused("127.3.3." + std::to_string(address), 0);
        for (std::size_t i = 0; i < burst; ++i) {
            Bytes request = someip_test::DemoRequest(++session);
            request[1] = 0x77;  // service 0x4077
            port.Send(refused, request);
        }
        std::size_t refusals = 0;
        ASSERT_TRUE(WaitUntil([&] {
            refusals += RefusalsAt(refused, ac::com::runtime::Platform_error::unknown_service);
            return refusals == burst;
        })) << "address "
            << address << ": " << refusals << " refusals answered";
    }
    std::vector<std::unique_ptr<someip_test::Raw_peer>> later;
    for (int address = 1; address <= 16; ++address) {
        later.push_back(std::make_unique<someip_test::Raw_peer>("127.3.1." + std::to_string(address), 0));
        SendRequests(port, *later.back(), Someip_bounds::requests_per_sender, session);
    }
    const std::size_t unreserved = Someip_bounds::requests_in_flight - Someip_bounds::requests_reserved;
    ASSERT_TRUE(WaitUntil([&] { return provider->calls() == unreserved; }));
    ASSERT_EQ(provider->calls(), unreserved);
    // The reader is served of the reserve up to its share, and told when
    // refused beyond it, though the refusals answered to all are spent.
    const std::size_t share = Someip_bounds::requests_reserved / Someip_bounds::senior_senders;
    SendRequests(port, reader, share, session);
    EXPECT_TRUE(WaitUntil([&] { return reader.Pending(); })) << "the reader's refusal unanswered";
    EXPECT_EQ(provider->calls(), unreserved + share - 5) << "the reader refused, or served beyond its share";
    EXPECT_EQ(RefusalsAt(reader, ac::com::runtime::Platform_error::not_ready), 5U);
    provider->AnswerAll();
}

TEST_F(SomeipTransportTest, SetsOfSendersThatOnlyWriteLeaveRoomForAReaderAndForAProviderThatServed) {
    Holding_port port(m_sd_port, 0x0D06);
    const auto& provider = port.provider;
    provider->WritesWith(2);  // values.Set
    // 16 setters send 64 Sets each, held unanswered, as slow Sets are.
    std::vector<std::unique_ptr<someip_test::Raw_peer>> setters;
    std::uint16_t session = 0;
    for (int address = 1; address <= 16; ++address) {
        setters.push_back(std::make_unique<someip_test::Raw_peer>("127.3.2." + std::to_string(address), 0));
        SendRequests(port, *setters.back(), Someip_bounds::requests_per_sender, session, 0x0003);
    }
    ASSERT_TRUE(WaitUntil([&] { return setters.back()->Pending(); }));
    EXPECT_EQ(provider->calls(), Someip_bounds::writes_in_flight);
    // A reader that came after them, senior or not, is served.
    someip_test::Raw_peer reader("127.0.0.4", 0);
    SendRequests(port, reader, 1, session);
    EXPECT_TRUE(WaitUntil([&] { return provider->calls() == Someip_bounds::writes_in_flight + 1; }))
        << "the reader refused";
    provider->AnswerAll();
}

TEST_F(SomeipTransportTest, ARefusedAddressIsAnsweredAtABoundedRateAndTheRestDroppedUnanswered) {
    Holding_port port(m_sd_port, 0x0D02);
    auto& clock = port.clock;
    const auto& served = port.served;
    const auto& provider = port.provider;
    someip_test::Raw_peer flood("127.0.0.3", 0);
    someip_test::Raw_peer other("127.0.0.4", 0);
    std::uint16_t session = 0;
    std::uint16_t other_session = 0;
    // A request of another address, read after what was sent before it, is served.
    const auto other_served = [&] {
        const std::size_t calls = provider->calls();
        other.Send(someip_test::DemoRequest(++other_session), "127.0.0.6", served->udp_port());
        return WaitUntil([&] { return provider->calls() == calls + 1; });
    };
    for (int request = 0; request < 64; ++request) {
        flood.Send(someip_test::DemoRequest(++session), "127.0.0.6", served->udp_port());
    }
    ASSERT_TRUE(WaitUntil([&] { return provider->calls() == 64; }));
    // From now on the address is refused: answered E_NOT_READY for a burst,
    // then at the rate for one address, and no more.
    const auto not_ready = ac::com::runtime::Platform_error::not_ready;
    struct Round {
        std::chrono::milliseconds after;
        std::size_t at_most;
    };
    const Rate rate = Someip_bounds::refusal_answers_per_sender;
    for (const Round round :
         {Round{std::chrono::milliseconds(0), rate.burst},
          Round{std::chrono::milliseconds(1000), static_cast<std::size_t>(std::chrono::seconds(1) / rate.period)},
          Round{std::chrono::milliseconds(0), 0}}) {
        clock.advance(round.after);
        for (int request = 0; request < 1000; ++request) {
            flood.Send(someip_test::DemoRequest(++session), "127.0.0.6", served->udp_port());
        }
        ASSERT_TRUE(other_served());
        const std::size_t refusals = RefusalsAt(flood, not_ready);
        EXPECT_LE(refusals, round.at_most) << "after " << round.after.count() << " ms";
        EXPECT_GE(refusals, std::min<std::size_t>(round.at_most, 1)) << "after " << round.after.count() << " ms";
    }
    EXPECT_EQ(provider->calls(), 64U + 3U);
}

TEST_F(SomeipTransportTest, RequestsBeyondTheFirst64OfADatagramAreDropped) {
    Fake_provider provider(k_demo_name, "1", server);
    provider.answer_with(3, std::uint32_t{5});
    provider.offer();
    someip_test::Raw_peer peer("127.0.0.3", 0);
    Bytes requests;
    for (std::uint16_t session = 1; session <= 100; ++session) {
        requests = requests + someip_test::DemoRequest(session);
    }
    peer.Send(requests, "127.0.0.1", server->udp_port());
    // Answered after those of the datagram before it.
    peer.Send(someip_test::DemoRequest(0x7777), "127.0.0.1", server->udp_port());
    std::vector<std::uint16_t> sessions;
    for (Bytes answer; sessions.empty() || sessions.back() != 0x7777;) {
        ASSERT_TRUE(peer.Receive(answer));
        sessions.push_back(sip::read_header(answer.data()).session_id);
    }
    ASSERT_EQ(sessions.size(), 65U);
    EXPECT_EQ(sessions[63], 64);
}

TEST_F(SomeipTransportTest, OfferLapsesWithItsTtlAndMalformedSdIsDropped) {
    Finder finder(client, k_demo_name);
    someip_test::Raw_peer sd("127.0.0.3", m_sd_port);
    const auto endpoint = someip_test::Endpoint("127.0.0.3", 40000, sip::L4_protocol::udp);
    sd.Send(Bytes{0xFF, 0xFF, 0x81, 0x00, 0, 0, 0, 8, 0, 0, 0, 1, 1, 1, 2, 0, 0xFF}, "127.0.0.2", m_sd_port);
    sd.Send(someip_test::SdDatagram(
                someip_test::SdEntry(sip::Entry_type::offer_service, k_demo, 0x0002, 1, 1, &endpoint), 1),
            "127.0.0.2", m_sd_port);
    ASSERT_TRUE(finder.WaitFor("2"));
    ASSERT_TRUE(finder.WaitFor("2", false));  // 1 s later, without a renewal

    // Offers of instance 1 naming another address than their sender's, two
    // UDP endpoints, or port 0 are not believed; instance 2's offer shows
    // they were read.
    const auto elsewhere = someip_test::Endpoint("127.0.0.9", 40000, sip::L4_protocol::udp);
    const auto port_0 = someip_test::Endpoint("127.0.0.3", 0, sip::L4_protocol::udp);
    auto conflicting = someip_test::SdEntry(sip::Entry_type::offer_service, k_demo, 0x0001, 1, 60, &endpoint);
    conflicting.options.push_back(someip_test::Endpoint("127.0.0.3", 40001, sip::L4_protocol::udp));
    conflicting.entries.front().count_1 = 2;
    std::uint16_t session = 2;
    for (const auto& unbelieved :
         {someip_test::SdEntry(sip::Entry_type::offer_service, k_demo, 0x0001, 1, 60, &elsewhere), conflicting,
          someip_test::SdEntry(sip::Entry_type::offer_service, k_demo, 0x0001, 1, 60, &port_0)}) {
        sd.Send(someip_test::SdDatagram(unbelieved, session++), "127.0.0.2", m_sd_port);
    }
    sd.Send(someip_test::SdDatagram(
                someip_test::SdEntry(sip::Entry_type::offer_service, k_demo, 0x0002, 1, 60, &endpoint), session),
            "127.0.0.2", m_sd_port);
    ASSERT_TRUE(finder.WaitFor("2"));
    EXPECT_EQ(finder.Instances(), std::vector<std::string>{"2"});
}

TEST_F(SomeipTransportTest, StopOfferIsWaitedOutWhileARunOutTtlIsSearchedFor) {
    Finder finder(client, k_demo_name);
    someip_test::Raw_peer sd("127.0.0.3", m_sd_port);
    const auto endpoint = someip_test::Endpoint("127.0.0.3", 40000, sip::L4_protocol::udp);
    sd.Send(someip_test::SdDatagram(
                someip_test::SdEntry(sip::Entry_type::offer_service, k_demo, 0x0002, 1, 60, &endpoint), 1),
            "127.0.0.2", m_sd_port);
    ASSERT_TRUE(finder.WaitFor("2"));
    someip_test::Raw_peer group("224.244.224.245", m_sd_port, true);  // after the first search ended
    sd.Send(someip_test::SdDatagram(
                someip_test::SdEntry(sip::Entry_type::offer_service, k_demo, 0x0002, 1, 0, &endpoint), 2),
            "127.0.0.2", m_sd_port);
    ASSERT_TRUE(finder.WaitFor("2", false));

    // The client's own offer runs through its repetitions (30 ms); a search
    // begun by the StopOffer would have sent its first find by then.
    Fake_provider bulk(k_bulk_name, "1", client);
    bulk.offer();
    int announcements = 0;
    bool searched = false;
    sip::Sd_message message;
    while (announcements < 3 && group.ReceiveSd(
                                    [&](const sip::Sd_entry& e) {
                                        searched = searched || e.kind() == sip::Entry_type::find_service;
                                        return e.kind() == sip::Entry_type::offer_service && e.service_id == 0x4002;
                                    },
                                    message)) {
        ++announcements;
    }
    EXPECT_EQ(announcements, 3);
    EXPECT_FALSE(searched) << "FindService after StopOffer";

    sd.Send(someip_test::SdDatagram(
                someip_test::SdEntry(sip::Entry_type::offer_service, k_demo, 0x0002, 1, 1, &endpoint), 3),
            "127.0.0.2", m_sd_port);
    ASSERT_TRUE(finder.WaitFor("2"));
    EXPECT_TRUE(group.ReceiveSd(
        [](const sip::Sd_entry& e) { return e.kind() == sip::Entry_type::find_service && e.service_id == k_demo; },
        message))
        << "no FindService once the TTL ran out";
}

TEST_F(SomeipTransportTest, RebootSeenOnOneChannelIsNotSeenAgainOnTheOther) {
    Finder finder(client, k_demo_name);
    someip_test::Raw_peer sd("127.0.0.3", m_sd_port);
    const auto endpoint = someip_test::Endpoint("127.0.0.3", 40000, sip::L4_protocol::udp);
    const auto offer = [&](std::uint16_t instance) {
        return someip_test::SdEntry(sip::Entry_type::offer_service, k_demo, instance, 1, 60, &endpoint);
    };
    // Multicast and unicast arrive on two sockets: each step waits until it is seen.
    sd.SendMulticast(someip_test::SdDatagram(offer(1), 5), m_sd_port);
    ASSERT_TRUE(finder.WaitFor("1"));
    sd.Send(someip_test::SdDatagram(offer(2), 7), "127.0.0.2", m_sd_port);
    ASSERT_TRUE(finder.WaitFor("2"));
    // Restarted: its multicast session begins again at 1; instance 2 is gone with the old life.
    sd.SendMulticast(someip_test::SdDatagram(offer(1), 1), m_sd_port);
    ASSERT_TRUE(finder.WaitFor("2", false));
    // Its unicast session begins at 1 as well: the same reboot, not a second one.
    auto find = someip_test::SdEntry(sip::Entry_type::find_service, 0x4999, 0xFFFF, 0xFF, 3);
    sd.Send(someip_test::SdDatagram(find, 1), "127.0.0.2", m_sd_port);
    sd.Send(someip_test::SdDatagram(offer(2), 2), "127.0.0.2", m_sd_port);
    ASSERT_TRUE(finder.WaitFor("2"));
    const auto instances = finder.Instances();
    EXPECT_NE(std::find(instances.begin(), instances.end(), "1"), instances.end()) << "dropped by a second reboot";
}

TEST_F(SomeipTransportTest, UnicastSdSessionsRunOnAndANewPeerIsServedWhateverOtherPeersDo) {
    auto skeleton = OfferDemo("1");
    auto find = DemoFind();
    // A subscription of `address`, always acknowledged.
    const auto subscription_of = [](const std::string& address, std::uint16_t port) {
        const auto endpoint = someip_test::Endpoint(address, port, sip::L4_protocol::udp);
        return someip_test::SdEntry(sip::Entry_type::subscribe_eventgroup, k_demo, 0x0001, 1, 60, &endpoint, 0x0002);
    };
    const auto probe = subscription_of("127.0.0.3", 1);
    // The session of the process's answer to `message` from `peer`.
    const auto answer = [&](const someip_test::Raw_peer& peer, std::uint16_t session, const sip::Sd_message& message) {
        peer.Send(someip_test::SdDatagram(message, session), "127.0.0.1", m_sd_port);
        Bytes datagram;
        return peer.Receive(datagram) && datagram.size() > sip::k_header_size
                   ? sip::read_header(datagram.data()).session_id
                   : std::uint16_t{0};
    };
    someip_test::Raw_peer sd("127.0.0.3", m_sd_port);
    someip_test::Raw_peer second_port("127.0.0.3", 0);
    EXPECT_EQ(answer(sd, 1, probe), 1);
    EXPECT_EQ(answer(second_port, 1, probe), 2) << "one counter per peer address";

    // Peers the process uses and serves, heard before the others and not
    // while they come: the provider of instance 2 (subscribed to on its
    // offer) and a subscriber of instance 1 (acknowledged).
    someip_test::Raw_peer provider_sd("127.0.0.7", m_sd_port);
    someip_test::Raw_peer subscriber_sd("127.0.0.8", m_sd_port);
    someip_test::Raw_peer subscriber_events("127.0.0.8", 0);
    const auto provided = someip_test::Endpoint("127.0.0.7", 40000, sip::L4_protocol::udp);
    const auto events = someip_test::Endpoint("127.0.0.8", subscriber_events.port(), sip::L4_protocol::udp);
    const auto offer = someip_test::SdEntry(sip::Entry_type::offer_service, k_demo, 0x0002, 1, 60, &provided);
    const auto subscription =
        someip_test::SdEntry(sip::Entry_type::subscribe_eventgroup, k_demo, 0x0001, 1, 60, &events, 0x0001);
    Test_client consumer(k_demo_name, "2", server);
    auto counters = consumer.subscribe<Value>(0);
    const std::uint16_t subscribed = answer(provider_sd, 1, offer);
    // The provider acknowledges: it is there.
    provider_sd.Send(
        someip_test::SdDatagram(
            someip_test::SdEntry(sip::Entry_type::subscribe_eventgroup_ack, k_demo, 0x0002, 1, 1, nullptr, 0x0001), 2),
        "127.0.0.1", m_sd_port);
    const std::uint16_t acknowledged = answer(subscriber_sd, 1, subscription);
    ASSERT_NE(subscribed, 0);
    ASSERT_NE(acknowledged, 0);

    // More peer addresses than the process keeps counters for, each of a
    // TTL that keeps it: 4,090 that hold a subscription each, then 4,200
    // that find; every hundred, the answer to `sd` shows they were read
    // (none was dropped for a full receive buffer) and its session goes on.
    auto long_find = find;
    long_find.entries.front().ttl = 60;
    std::uint16_t session = 1;
    std::uint16_t last = 1;
    const char* const restarted = "a counter that starts again tells the peer this process restarted";
    for (unsigned i = 0; i < 4090 + 4200; ++i) {
        const std::string address = "127.1." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1);
        someip_test::Raw_peer(address, 0)
            .Send(someip_test::SdDatagram(i < 4090 ? subscription_of(address, 1) : long_find, 1), "127.0.0.1",
                  m_sd_port);
        if (i % 100 == 99) {
            const std::uint16_t now = answer(sd, ++session, probe);
            ASSERT_GT(now, last) << "after " << i + 1 << " peers: " << restarted;
            last = now;
        }
    }
    EXPECT_GT(answer(provider_sd, 3, offer), subscribed) << "subscription renewed to the provider: " << restarted;
    EXPECT_GT(answer(subscriber_sd, 2, subscription), acknowledged) << "renewal acknowledged: " << restarted;
    provider_sd.Send(someip_test::SdDatagram(
                         someip_test::SdEntry(sip::Entry_type::offer_service, k_demo, 0x0002, 1, 0, &provided), 4),
                     "127.0.0.1", m_sd_port);

    // A peer that starts after them is found and subscribed to.
    auto newcomer = std::make_shared<Someip_transport>(someip_test::TestDeployment("127.0.0.5", m_sd_port, 0x0C01));
    Fake_provider provider(k_demo_name, "2", newcomer);
    provider.set_field(0, Counted(5));
    provider.offer();
    ASSERT_TRUE(counters->wait_for(1)) << "not subscribed";
    EXPECT_EQ(CountOf(counters->samples()[0]), 5U);
}

TEST_F(SomeipTransportTest, LinesAboutOnePeerGoOutOnceASecondWithACountOfThoseLeftOut) {
    test_support::LogCapture log;
    someip_test::Manual_clock clock;
    auto watcher = std::make_shared<Someip_transport>(someip_test::TestDeployment("127.0.0.4", m_sd_port, 0x0C01),
                                                      clock.function());
    someip_test::Raw_peer sd("127.0.0.3", m_sd_port);
    const auto endpoint = someip_test::Endpoint("127.0.0.3", 40000, sip::L4_protocol::udp);
    const auto offered = [&] { return !watcher->offered_instances(k_demo_name, Instance_id("2")).empty(); };
    watcher->subscribe(k_demo_name, Instance_id("2"), 0, std::make_shared<Raw_recorder>());
    // Each round the peer starts again (session 1), offers the instance,
    // refuses the subscription to it and withdraws it.
    auto offer_and_nack = someip_test::SdEntry(sip::Entry_type::offer_service, k_demo, 0x0002, 1, 60, &endpoint);
    offer_and_nack.entries.push_back(
        someip_test::SdEntry(sip::Entry_type::subscribe_eventgroup_ack, k_demo, 0x0002, 1, 0, nullptr, 0x0001)
            .entries.front());
    const auto round = [&] {
        sd.Send(someip_test::SdDatagram(offer_and_nack, 1), "127.0.0.4", m_sd_port);
        const bool found = WaitUntil(offered);
        sd.Send(someip_test::SdDatagram(
                    someip_test::SdEntry(sip::Entry_type::offer_service, k_demo, 0x0002, 1, 0, &endpoint), 2),
                "127.0.0.4", m_sd_port);
        return found && WaitUntil([&] { return !offered(); });
    };
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(round()) << "round " << i;
    }
    clock.advance(std::chrono::seconds(1));
    ASSERT_TRUE(round());

    // Per record: the lines about the peer, and the count of those left out that the last one gives.
    const auto lines = [&](const std::string& record) {
        std::vector<std::string> texts;
        for (const auto& text : log.Texts()) {
            if (text.find(record) != std::string::npos &&
                (text.find(k_demo_name) != std::string::npos || text.find("127.0.0.3:") != std::string::npos)) {
                texts.push_back(text);
            }
        }
        return texts;
    };
    for (const auto& [record, left_out] :
         std::vector<std::pair<std::string, std::string>>{{"Someip_service_found", "19"},
                                                          {"Someip_service_lost", "19"},
                                                          {"Someip_peer_rebooted", "18"},
                                                          {"Someip_subscription_refused", "19"}}) {
        const auto texts = lines(record);
        ASSERT_EQ(texts.size(), 2U) << record;
        EXPECT_NE(texts.back().find("\"suppressed\":" + left_out), std::string::npos) << texts.back();
    }
}

TEST_F(SomeipTransportTest, LinesOfOneRecordAboutManyPeersGoOutAtAFixedRate) {
    test_support::LogCapture log;
    someip_test::Manual_clock clock;
    auto watcher = std::make_shared<Someip_transport>(someip_test::TestDeployment("127.0.0.4", m_sd_port, 0x0C01),
                                                      clock.function());
    // Each address's first line passes its own limit: an offer of a major
    // version the configuration lacks, from 60 addresses while no time passes.
    const auto refused_from = [&](const std::string& address) {
        const auto endpoint = someip_test::Endpoint(address, 40000, sip::L4_protocol::udp);
        someip_test::Raw_peer(address, 0)
            .Send(someip_test::SdDatagram(
                      someip_test::SdEntry(sip::Entry_type::offer_service, k_demo, 0x0002, 9, 60, &endpoint), 1),
                  "127.0.0.4", m_sd_port);
    };
    const auto refusals = [&] {
        std::vector<std::string> texts;
        for (const auto& text : log.Texts()) {
            if (text.find("Someip_message_refused") != std::string::npos &&
                text.find("major version 9") != std::string::npos) {
                texts.push_back(text);
            }
        }
        return texts;
    };
    for (int i = 1; i <= 60; ++i) {
        refused_from("127.3.0." + std::to_string(i));
    }
    // Datagrams are read in turn: the answer to a find (two in one message,
    // which its answer fits) comes after the refusals. The next line goes
    // out once its share of the rate has come, and counts those left out before it.
    Fake_provider provider(k_demo_name, "1", watcher);
    provider.offer();
    someip_test::Raw_peer finder("127.3.1.2", 0);
    ASSERT_TRUE(FindAnswered(finder, "127.0.0.4", m_sd_port, 0x0001));
    clock.advance(std::chrono::milliseconds(250));
    refused_from("127.3.1.1");
    // A burst of 32 of the 60, then one, which counts the 28 left out.
    const std::size_t burst = sip::Someip_bounds::log_record_burst;
    ASSERT_TRUE(WaitUntil([&] { return refusals().size() >= burst + 1; }));
    const auto texts = refusals();
    ASSERT_EQ(texts.size(), burst + 1);
    EXPECT_NE(texts.front().find("\"suppressed_all_peers\":0"), std::string::npos) << texts.front();
    EXPECT_NE(texts.back().find("\"suppressed_all_peers\":" + std::to_string(60 - burst)), std::string::npos)
        << texts.back();
    EXPECT_NE(texts.back().find("127.3.1.1"), std::string::npos) << texts.back();
}

TEST_F(SomeipTransportTest, FindsRepeatedInOneDatagramAreAnsweredWithOneOffer) {
    auto skeleton = OfferDemo("1");
    someip_test::Raw_peer sd("127.0.0.3", m_sd_port);
    // Any instance, instance 1, any instance again, in each of three SD
    // messages of one datagram: one offer of instance 1, so a datagram of
    // many finds cannot make the process send many times as much.
    auto finds = DemoFind();
    finds.entries.push_back(finds.entries.front());
    finds.entries.back().instance_id = 0x0001;
    finds.entries.push_back(finds.entries.front());
    sd.Send(someip_test::SdDatagram(finds, 1) + someip_test::SdDatagram(finds, 2) + someip_test::SdDatagram(finds, 3),
            "127.0.0.1", m_sd_port);
    const auto offered = [](const sip::Sd_entry& e) { return e.kind() == sip::Entry_type::offer_service; };
    // Answered after every answer to `sd`, which the process sent before.
    someip_test::Raw_peer after("127.0.0.6", 0);
    after.Send(someip_test::SdDatagram(finds, 1), "127.0.0.1", m_sd_port);
    sip::Sd_message offers;
    ASSERT_TRUE(after.ReceiveSd(offered, offers));
    ASSERT_TRUE(sd.ReceiveSd(offered, offers));
    ASSERT_EQ(offers.entries.size(), 1U);
    EXPECT_EQ(offers.entries.front().instance_id, 0x0001);
    EXPECT_FALSE(sd.Pending());
}

TEST_F(SomeipTransportTest, FindsThatAskForAnAnswerOnTheGroupHaveItThereOnceAnInterval) {
    someip_test::Manual_clock clock;
    auto watcher = Standing(clock);
    Fake_provider provider(k_demo_name, "1", watcher);
    provider.offer();
    someip_test::Raw_peer group("224.244.224.245", m_sd_port, true);
    const auto demo_offered = [](const sip::Sd_entry& e) {
        return e.kind() == sip::Entry_type::offer_service && e.service_id == k_demo;
    };
    // Ten finds without the unicast flag in one message, from one address each time.
    auto finds = DemoFind();
    finds.entries.resize(10, finds.entries.front());
    finds.unicast = false;
    int host = 0;
    const auto find_from_another_host = [&] {
        someip_test::Raw_peer("127.3.2." + std::to_string(++host), 0)
            .Send(someip_test::SdDatagram(finds, 1), "127.0.0.4", m_sd_port);
    };
    // The offers on the group for what came before a unicast find from a
    // new address (two finds in one message, which its answer fits), which
    // is answered after them.
    auto find = finds;
    find.entries.resize(2);
    find.unicast = true;
    const auto group_offers = [&] {
        someip_test::Raw_peer asker("127.3.2." + std::to_string(200 + host), 0);
        asker.Send(someip_test::SdDatagram(find, 1), "127.0.0.4", m_sd_port);
        sip::Sd_message answer;
        EXPECT_TRUE(asker.ReceiveSd(demo_offered, answer));
        int count = 0;
        while (group.Pending() && group.ReceiveSd(demo_offered, answer, std::chrono::milliseconds(100))) {
            ++count;
        }
        return count;
    };

    for (int i = 0; i < 3; ++i) {
        find_from_another_host();
    }
    EXPECT_EQ(group_offers(), 1);
    find_from_another_host();
    EXPECT_EQ(group_offers(), 0) << "within the interval";
    // Its answer comes once the interval has passed.
    clock.advance(std::chrono::milliseconds(100));
    sip::Sd_message answer;
    ASSERT_TRUE(group.ReceiveSd(demo_offered, answer));
    EXPECT_EQ(group_offers(), 0);
}

TEST_F(SomeipTransportTest, FindsInTheNameOfAnAddressBringItNoMoreThanCameFromItOnceAnInterval) {
    someip_test::Manual_clock clock;
    auto watcher = Standing(clock);
    Fake_provider one(k_demo_name, "1", watcher);
    Fake_provider two(k_demo_name, "2", watcher);
    one.offer();
    two.offer();
    someip_test::Raw_peer group("224.244.224.245", m_sd_port, true);
    // Finds with the unicast flag from an address that sends nothing else
    // (as if spoofed): 44 bytes each, where the offers of both instances take 84.
    someip_test::Raw_peer target("127.3.3.1", 0);
    std::size_t sent = 0;
    std::size_t received = 0;
    std::uint16_t session = 0;
    const auto find = [&](std::uint16_t instance) {
        auto message = someip_test::SdEntry(sip::Entry_type::find_service, k_demo, instance, 0xFF, 3);
        message.entries.front().minor_version = sip::k_any_minor_version;
        const Bytes datagram = someip_test::SdDatagram(message, ++session);
        target.Send(datagram, "127.0.0.4", m_sd_port);
        sent += datagram.size();
    };
    // The offers in the next datagram at `target`.
    const auto offers = [&] {
        sip::Sd_message answer;
        if (!target.ReceiveSd([](const sip::Sd_entry& e) { return e.kind() == sip::Entry_type::offer_service; },
                              answer)) {
            return std::size_t{0};
        }
        received += sip::k_header_size + sip::encode_sd(answer).size();
        return answer.entries.size();
    };
    const auto demo_offered = [](const sip::Sd_entry& e) {
        return e.kind() == sip::Entry_type::offer_service && e.service_id == k_demo;
    };

    // Too small for its answer: answered on the group, where every host has it.
    find(0xFFFF);
    sip::Sd_message answer;
    ASSERT_TRUE(group.ReceiveSd(demo_offered, answer));
    EXPECT_EQ(answer.entries.size(), 2U);
    EXPECT_FALSE(target.Pending()) << "an answer larger than the find";
    // Two finds pay for it.
    find(0xFFFF);
    EXPECT_EQ(offers(), 2U);
    // Within the interval none is answered again; after it, one is.
    for (int i = 0; i < 20; ++i) {
        find(0xFFFF);
    }
    // Read before the clock moves: a find of another address, large enough
    // for its answer, is answered after them.
    someip_test::Raw_peer after("127.3.3.2", 0);
    auto finds = someip_test::SdEntry(sip::Entry_type::find_service, k_demo, 0xFFFF, 0xFF, 3);
    finds.entries.front().minor_version = sip::k_any_minor_version;
    finds.entries.resize(4, finds.entries.front());
    after.Send(someip_test::SdDatagram(finds, 1), "127.0.0.4", m_sd_port);
    ASSERT_TRUE(after.ReceiveSd(demo_offered, answer));
    clock.advance(std::chrono::milliseconds(100));
    find(0x0001);
    EXPECT_EQ(offers(), 1U) << "a find within the interval answered";
    EXPECT_LE(received, sent);
}

TEST_F(SomeipTransportTest, RebootedSubscriberLosesItsSubscription) {
    auto skeleton = OfferDemo("1");
    someip_test::Raw_peer sd("127.0.0.3", m_sd_port);
    someip_test::Raw_peer events("127.0.0.3", 0);
    const auto endpoint = someip_test::Endpoint("127.0.0.3", events.port(), sip::L4_protocol::udp);
    // Both eventgroups in one message: acknowledged in one message, then each field's value.
    auto subscribe =
        someip_test::SdEntry(sip::Entry_type::subscribe_eventgroup, k_demo, 0x0001, 1, 60, &endpoint, 0x0001);
    subscribe.entries.push_back(subscribe.entries.front());
    subscribe.entries.back().eventgroup_id = 0x0002;
    sd.Send(someip_test::SdDatagram(subscribe, 7), "127.0.0.1", m_sd_port);
    Bytes datagram;
    ASSERT_TRUE(sd.Receive(datagram));
    const auto split = sip::split_datagram(datagram.data(), datagram.size());
    ASSERT_EQ(split.messages.size(), 1U);
    sip::Sd_message ack;
    ASSERT_EQ(sip::parse_sd(split.messages[0].payload, split.messages[0].payload_size, ack), nullptr);
    ASSERT_EQ(ack.entries.size(), 2U);
    for (const auto& entry : ack.entries) {
        EXPECT_EQ(entry.kind(), sip::Entry_type::subscribe_eventgroup_ack);
        EXPECT_EQ(entry.ttl, 60U);
    }
    ASSERT_TRUE(events.Receive(datagram));
    EXPECT_EQ(sip::read_header(datagram.data()).method_id, 0x8001);
    EXPECT_EQ(Bytes(datagram.begin() + sip::k_header_size, datagram.end()), Encode(Counted(1)));
    ASSERT_TRUE(events.Receive(datagram));
    EXPECT_EQ(sip::read_header(datagram.data()).method_id, 0x8002);
    EXPECT_EQ(Bytes(datagram.begin() + sip::k_header_size, datagram.end()), Encode(Counted(10)));

    skeleton->counters.Update(Counted(2));
    ASSERT_TRUE(events.Receive(datagram));
    EXPECT_EQ(Bytes(datagram.begin() + sip::k_header_size, datagram.end()), Encode(Counted(2)));

    // Session 1 with the reboot flag after session 7: the peer restarted.
    ASSERT_TRUE(FindAnswered(sd, "127.0.0.1", m_sd_port));
    skeleton->counters.Update(Counted(3));
    EXPECT_FALSE(events.Pending());

    // A subscription naming another address, two UDP endpoints, or port 0 is refused.
    const auto elsewhere = someip_test::Endpoint("127.0.0.9", events.port(), sip::L4_protocol::udp);
    const auto port_0 = someip_test::Endpoint("127.0.0.3", 0, sip::L4_protocol::udp);
    auto conflicting =
        someip_test::SdEntry(sip::Entry_type::subscribe_eventgroup, k_demo, 0x0001, 1, 60, &endpoint, 0x0001);
    conflicting.options.push_back(someip_test::Endpoint("127.0.0.3", events.port() + 1, sip::L4_protocol::udp));
    conflicting.entries.front().count_1 = 2;
    const std::vector<sip::Sd_message> refused = {
        someip_test::SdEntry(sip::Entry_type::subscribe_eventgroup, k_demo, 0x0001, 1, 60, &elsewhere, 0x0001),
        conflicting,
        someip_test::SdEntry(sip::Entry_type::subscribe_eventgroup, k_demo, 0x0001, 1, 60, &port_0, 0x0001)};
    std::uint16_t session = 2;
    for (const auto& subscription : refused) {
        sd.Send(someip_test::SdDatagram(subscription, session++), "127.0.0.1", m_sd_port);
        sip::Sd_message nack;
        ASSERT_TRUE(sd.ReceiveSd(
            [](const sip::Sd_entry& e) { return e.kind() == sip::Entry_type::subscribe_eventgroup_ack; }, nack));
        EXPECT_EQ(nack.entries.front().ttl, 0U) << "session " << session - 1;
    }
    EXPECT_FALSE(events.Pending());
}

TEST_F(SomeipTransportTest, OneAddressHoldsAFewEndpointsPerEventgroupAndNoMore) {
    auto skeleton = OfferDemo("1");
    someip_test::Raw_peer sd("127.0.0.3", m_sd_port);
    std::uint16_t session = 1;
    // Subscriptions of eventgroup 1, one per port; the TTLs of the answers (none to a StopSubscribe).
    const auto subscribe = [&](std::uint16_t first_port, std::size_t count, std::uint32_t ttl = sip::k_ttl_infinite) {
        sip::Sd_message message;
        message.reboot = true;
        for (std::size_t i = 0; i < count; ++i) {
            const auto endpoint =
                someip_test::Endpoint("127.0.0.3", static_cast<std::uint16_t>(first_port + i), sip::L4_protocol::udp);
            auto entry =
                someip_test::SdEntry(sip::Entry_type::subscribe_eventgroup, k_demo, 0x0001, 1, ttl, &endpoint, 0x0001);
            entry.entries.front().index_1 = static_cast<std::uint8_t>(i);
            message.entries.push_back(entry.entries.front());
            message.options.push_back(endpoint);
        }
        sd.Send(someip_test::SdDatagram(message, session++), "127.0.0.1", m_sd_port);
        std::vector<std::uint32_t> answers;
        sip::Sd_message answer;
        while (
            ttl > 0 && answers.size() < count &&
            sd.ReceiveSd([](const sip::Sd_entry& e) { return e.kind() == sip::Entry_type::subscribe_eventgroup_ack; },
                         answer)) {
            for (const auto& entry : answer.entries) {
                answers.push_back(entry.ttl);
            }
        }
        return answers;
    };
    const auto acknowledged = [](const std::vector<std::uint32_t>& answers) {
        return std::count_if(answers.begin(), answers.end(), [](std::uint32_t ttl) { return ttl > 0; });
    };
    // 4,096 subscriptions from one address, each naming another port: it keeps the first four.
    std::size_t kept = 0;
    for (std::uint16_t first = 20000; first < 20000 + 4096; first += 64) {
        const auto answers = subscribe(first, 64);
        ASSERT_EQ(answers.size(), 64U);
        kept += static_cast<std::size_t>(acknowledged(answers));
    }
    EXPECT_EQ(kept, 4U);
    // Renewed, they stay; one withdrawn makes room for another.
    EXPECT_EQ(subscribe(20000, 4), std::vector<std::uint32_t>(4, sip::k_ttl_infinite));
    EXPECT_EQ(subscribe(20000, 1, 0), std::vector<std::uint32_t>{});
    EXPECT_EQ(subscribe(30000, 2), (std::vector<std::uint32_t>{sip::k_ttl_infinite, 0}));

    // Another address is still acknowledged, and gets the field's value.
    someip_test::Raw_peer other("127.0.0.5", m_sd_port);
    someip_test::Raw_peer events("127.0.0.5", 0);
    const auto endpoint = someip_test::Endpoint("127.0.0.5", events.port(), sip::L4_protocol::udp);
    other.Send(
        someip_test::SdDatagram(
            someip_test::SdEntry(sip::Entry_type::subscribe_eventgroup, k_demo, 0x0001, 1, 60, &endpoint, 0x0001), 1),
        "127.0.0.1", m_sd_port);
    sip::Sd_message ack;
    ASSERT_TRUE(other.ReceiveSd(
        [](const sip::Sd_entry& e) { return e.kind() == sip::Entry_type::subscribe_eventgroup_ack; }, ack));
    EXPECT_EQ(ack.entries.front().ttl, 60U);
    Bytes datagram;
    ASSERT_TRUE(events.Receive(datagram));
    EXPECT_EQ(Bytes(datagram.begin() + sip::k_header_size, datagram.end()), Encode(Counted(1)));
}

TEST_F(SomeipTransportTest, AtAFullTableThoseServedBeforeKeepTheirPlacesAProviderTakesOneAndANewcomerIsRefused) {
    test_support::LogCapture log;
    Fake_provider one(k_demo_name, "1", server);
    Fake_provider two(k_demo_name, "2", server);
    one.offer();
    two.offer();
    // A subscriber with one entry, which it does not renew, then silent ones
    // with four endpoints of each eventgroup each, for ever, from 256
    // addresses, the last with one entry fewer: the table of 4,096 is full.
    someip_test::Raw_peer present("127.0.0.5", 0);
    someip_test::Raw_peer present_events("127.0.0.5", 0);
    ASSERT_TRUE(SubscribeAll(present, "127.0.0.5", {present_events.port()}, 60, 1));
    for (unsigned i = 0; i < 256; ++i) {
        const std::string address = "127.2." + std::to_string(i / 200) + "." + std::to_string(i % 200 + 1);
        someip_test::Raw_peer silent(address, 0);
        ASSERT_TRUE(SubscribeAll(silent, address, {1, 2, 3, 4}, sip::k_ttl_infinite, i < 255 ? 16 : 15)) << address;
    }
    // A new address is refused, and told so; one that offers a service
    // takes the places of silent ones, the first of the address whose entry
    // was renewed longest ago of those holding the most.
    someip_test::Raw_peer newcomer("127.0.0.6", 0);
    EXPECT_FALSE(SubscribeAll(newcomer, "127.0.0.6", {6}, 60, 1));
    // A TCP connection, which costs nothing, earns nothing: an address
    // connected to the process that comes while the table is full is refused too.
    Tcp_client connection(server->tcp_port(), "127.0.0.8");
    ASSERT_TRUE(connection.connected());
    connection.Send(someip_test::Message(EchoRequest(0x0C08)));  // Bulk is not offered here
    Bytes unknown;
    ASSERT_TRUE(connection.Receive(unknown, sip::k_header_size)) << "the connection was not taken in";
    someip_test::Raw_peer connected("127.0.0.8", 0);
    EXPECT_FALSE(SubscribeAll(connected, "127.0.0.8", {8, 9, 10, 11}, sip::k_ttl_infinite, 16))
        << "a connection bought places";
    someip_test::Raw_peer provider("127.0.0.7", 0);
    someip_test::Raw_peer provider_events("127.0.0.7", 0);
    Tcp_listener provider_tcp("127.0.0.7");
    const auto bulk = someip_test::Endpoint("127.0.0.7", provider_tcp.port(), sip::L4_protocol::tcp);
    provider.Send(
        someip_test::SdDatagram(someip_test::SdEntry(sip::Entry_type::offer_service, 0x4002, 0x0001, 3, 60, &bulk), 1),
        "127.0.0.1", m_sd_port);
    EXPECT_TRUE(SubscribeAll(provider, "127.0.0.7", {provider_events.port()}, 60, 4));
    std::vector<std::string> dropped;
    std::size_t refused = 0;
    for (const auto& text : log.Texts()) {
        if (text.find("Someip_subscription_dropped") != std::string::npos) {
            dropped.push_back(text);
            EXPECT_NE(text.find("\"peer\":\"127.2."), std::string::npos) << text;
        }
        refused += text.find("subscriptions is full, and no address there stands lower") != std::string::npos ? 1U : 0U;
    }
    ASSERT_FALSE(dropped.empty());
    EXPECT_NE(dropped.front().find("\"peer\":\"127.2.0.1:"), std::string::npos) << dropped.front();
    EXPECT_GT(refused, 0U);
    // Both are served.
    one.set_field(0, Counted(7));
    Bytes datagram;
    for (const auto* events : {&present_events, &provider_events}) {
        ASSERT_TRUE(events->Receive(datagram)) << "dropped";
        EXPECT_EQ(Bytes(datagram.begin() + sip::k_header_size, datagram.end()), Encode(Counted(7)));
    }
}

TEST_F(SomeipTransportTest, SubscriptionLapsesWithTheTtlOfItsLatestRenewal) {
    auto skeleton = OfferDemo("1");
    someip_test::Raw_peer sd("127.0.0.3", m_sd_port);
    someip_test::Raw_peer events("127.0.0.3", 0);
    const auto endpoint = someip_test::Endpoint("127.0.0.3", events.port(), sip::L4_protocol::udp);
    Bytes datagram;
    // Subscribed for ever, then renewed for 1 s.
    std::uint16_t session = 1;
    for (const std::uint32_t ttl : {sip::k_ttl_infinite, 1U}) {
        sd.Send(someip_test::SdDatagram(someip_test::SdEntry(sip::Entry_type::subscribe_eventgroup, k_demo, 0x0001, 1,
                                                             ttl, &endpoint, 0x0001),
                                        session++),
                "127.0.0.1", m_sd_port);
        sip::Sd_message ack;
        ASSERT_TRUE(sd.ReceiveSd(
            [](const sip::Sd_entry& e) { return e.kind() == sip::Entry_type::subscribe_eventgroup_ack; }, ack));
        EXPECT_EQ(ack.entries.front().ttl, ttl);
    }
    ASSERT_TRUE(events.Receive(datagram));  // the field's value on the first subscription

    // A change reaches the subscriber until the renewal's second has passed.
    std::uint32_t count = 2;
    EXPECT_TRUE(WaitUntil([&] {
        skeleton->counters.Update(Counted(count++));
        const bool sent = events.Pending();
        while (events.Pending()) {
            events.Receive(datagram);
        }
        return !sent;
    }));
}

/// Demo's instance "2" offered by hand from 127.0.0.3 to the client, which
/// subscribes its `values` into `recorder`; the port its subscription
/// names, or 0 when it did not subscribe.
std::uint16_t SubscribeToHandOffer(Someip_transport& client, someip_test::Raw_peer& sd,
                                   const someip_test::Raw_peer& service, std::uint16_t sd_port,
                                   const std::shared_ptr<Raw_recorder>& recorder) {
    const auto endpoint = someip_test::Endpoint("127.0.0.3", service.port(), sip::L4_protocol::udp);
    sd.Send(someip_test::SdDatagram(
                someip_test::SdEntry(sip::Entry_type::offer_service, k_demo, 0x0002, 1, 60, &endpoint), 1),
            client.deployment().unicast, sd_port);
    sip::Sd_message subscribe;
    client.subscribe(k_demo_name, Instance_id("2"), 1, recorder);
    if (!sd.ReceiveSd(
            [](const sip::Sd_entry& e) {
                return e.kind() == sip::Entry_type::subscribe_eventgroup && e.eventgroup_id == 0x0002 && e.ttl > 0;
            },
            subscribe)) {
        return 0;
    }
    const auto own = subscribe.options_of(subscribe.entries.front());
    return own.size() == 1 ? own[0]->port : 0;
}

sip::Header DemoValuesNotification() {
    sip::Header notification;
    notification.service_id = k_demo;
    notification.method_id = 0x8002;
    notification.interface_version = 1;
    notification.message_type = 0x02;
    return notification;
}

TEST_F(SomeipTransportTest, NotificationsCountOnlyFromTheOfferedEndpoint) {
    someip_test::Raw_peer sd("127.0.0.3", m_sd_port);
    someip_test::Raw_peer service("127.0.0.3", 0);
    someip_test::Raw_peer stranger("127.0.0.3", 0);
    auto recorder = std::make_shared<Raw_recorder>();
    const std::uint16_t port = SubscribeToHandOffer(*client, sd, service, m_sd_port, recorder);
    ASSERT_EQ(port, client->client_udp_port());

    const sip::Header notification = DemoValuesNotification();
    stranger.Send(someip_test::Message(notification, Bytes{1}), "127.0.0.2", port);
    sip::Header wrong_version = notification;
    wrong_version.interface_version = 9;
    service.Send(someip_test::Message(wrong_version, Bytes{2}), "127.0.0.2", port);
    sip::Header segment = notification;
    segment.message_type = 0x22;  // a SOME/IP-TP segment: offset and flags, then its part of the sample
    service.Send(someip_test::Message(segment, Bytes{0, 0, 0, 1, 4}), "127.0.0.2", port);
    service.Send(someip_test::Message(notification, Bytes{3}), "127.0.0.2", port);
    ASSERT_TRUE(WaitUntil([&] { return !recorder->samples().empty(); }));
    EXPECT_EQ(recorder->samples(), std::vector<Payload>{Bytes{3}});
}

/// Holds the threads that come to it until released (at most 10 s).
class Thread_hold {
public:
    void Hold() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_held = true;
        m_changed.notify_all();
        m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_released; });
    }
    bool WaitHeld() {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(5), [&] { return m_held; });
    }
    void Release() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held{false};
    bool m_released{false};
};

/// Holds the thread that calls it until released (at most 10 s), then answers.
class Blocking_provider : public ac::com::runtime::Service_provider {
public:
    void call(std::uint16_t, Payload, ac::com::runtime::Reply_handler reply) override {
        m_hold.Hold();
        reply(Reply{});
    }
    void send_initial_value(std::uint16_t, ac::com::runtime::Event_receiver&) override {}
    bool WaitCalled() { return m_hold.WaitHeld(); }
    void Release() { m_hold.Release(); }

private:
    Thread_hold m_hold;
};

TEST_F(SomeipTransportTest, WhatTheProcessConsumesArrivesWhileServingHoldsItsThread) {
    someip_test::Raw_peer sd("127.0.0.3", m_sd_port);
    someip_test::Raw_peer service("127.0.0.3", 0);
    auto recorder = std::make_shared<Raw_recorder>();
    const std::uint16_t port = SubscribeToHandOffer(*client, sd, service, m_sd_port, recorder);
    ASSERT_NE(port, 0);
    EXPECT_NE(port, client->udp_port()) << "events would queue behind the requests the client serves";

    // A request the client serves holds the thread that reads its served port.
    auto provider = std::make_shared<Blocking_provider>();
    client->offer(k_demo_name, Instance_id("1"), provider);
    someip_test::Raw_peer requester("127.0.0.4", 0);
    requester.Send(someip_test::DemoRequest(1), "127.0.0.2", client->udp_port());
    ASSERT_TRUE(provider->WaitCalled());

    service.Send(someip_test::Message(DemoValuesNotification(), Bytes{3}), "127.0.0.2", port);
    auto replied = std::make_shared<std::atomic<bool>>(false);
    client->call(k_demo_name, Instance_id("2"), 3, Encode(std::uint32_t{2}) + Encode(std::uint32_t{3}),
                 [replied](Reply reply) { *replied = reply.kind == Reply::Kind::ok; });
    Bytes request;
    ASSERT_TRUE(service.Receive(request));
    sip::Header answer = sip::read_header(request.data());
    answer.message_type = static_cast<std::uint8_t>(sip::Message_type::response);
    service.Send(someip_test::Message(answer, Bytes{0, 0, 0, 5}), "127.0.0.2", port);
    EXPECT_TRUE(WaitUntil([&] { return recorder->samples() == std::vector<Payload>{Bytes{3}} && *replied; }));
    provider->Release();
    Bytes served;
    EXPECT_TRUE(requester.Receive(served));
}

/// A served port on 127.0.0.6 that queues some 150 small datagrams (a
/// backlog from a quarter of that on), on a clock that moves when told; a
/// first request holds the thread that reads it while others queue.
struct Held_port {
    Held_port(std::uint16_t sd_port, std::uint16_t client_id) {
        auto deployment = someip_test::TestDeployment("127.0.0.6", sd_port, client_id);
        deployment.udp_receive_buffer = 65536;
        served = std::make_shared<Someip_transport>(deployment, clock.function());
        served->offer(k_demo_name, Instance_id("1"), provider);
    }
    /// True once the thread that reads the port is held.
    bool Hold() {
        Send(holder, someip_test::DemoRequest(1));
        return provider->WaitCalled();
    }
    void Send(const someip_test::Raw_peer& from, const Bytes& request) const {
        from.Send(request, "127.0.0.6", served->udp_port());
    }

    someip_test::Manual_clock clock;
    std::shared_ptr<Blocking_provider> provider{std::make_shared<Blocking_provider>()};
    std::shared_ptr<Someip_transport> served;
    someip_test::Raw_peer holder{"127.0.0.5", 0};
};

TEST_F(SomeipTransportTest, ABacklogIsReadForTheSendersOutsideAFloodAndTheFloodRefusedUnread) {
    Held_port port(m_sd_port, 0x0D03);
    ASSERT_TRUE(port.Hold());
    someip_test::Raw_peer flood("127.0.0.3", 0);
    someip_test::Raw_peer other("127.0.0.4", 0);
    std::uint16_t session = 0;
    for (int request = 0; request < 40; ++request) {
        port.Send(flood, someip_test::DemoRequest(++session));
    }
    port.Send(other, someip_test::DemoRequest(0x7777));
    for (int request = 0; request < 100; ++request) {
        port.Send(flood, someip_test::DemoRequest(++session));
    }
    port.provider->Release();

    Bytes answer;
    ASSERT_TRUE(other.Receive(answer));
    EXPECT_EQ(sip::read_header(answer.data()).session_id, 0x7777);
    EXPECT_EQ(sip::read_header(answer.data()).return_code, 0) << "refused";
    // The flood's last datagrams, read once the backlog is gone, are served.
    std::size_t served_requests = 0;
    std::size_t refused = 0;
    while (flood.Receive(answer, std::chrono::milliseconds(500))) {
        const sip::Header header = sip::read_header(answer.data());
        served_requests += header.return_code == 0 ? 1 : 0;
        refused += header.return_code == static_cast<std::uint8_t>(ac::com::runtime::Platform_error::not_ready);
        if (header.session_id == session) {
            break;
        }
    }
    // At least the datagrams of the first read beyond those read of a backlog are refused.
    EXPECT_LE(served_requests, 140U - (Someip_bounds::datagrams_per_read - Someip_bounds::read_while_backlogged));
    EXPECT_GE(refused, 1U);
    EXPECT_LE(refused, Someip_bounds::refusal_answers_per_sender.burst);
}

TEST_F(SomeipTransportTest, ABacklogFromManyAddressesIsReadForAReaderReadBeforeItNotForAProvidersFlood) {
    Held_port port(m_sd_port, 0x0D04);
    // 127.0.0.7 offers Demo "2": a provider the served transport uses.
    someip_test::Raw_peer vehicle_sd("127.0.0.7", 0);
    someip_test::Raw_peer vehicle("127.0.0.7", 0);
    const auto vehicle_endpoint = someip_test::Endpoint("127.0.0.7", vehicle.port(), sip::L4_protocol::udp);
    vehicle_sd.Send(
        someip_test::SdDatagram(
            someip_test::SdEntry(sip::Entry_type::offer_service, k_demo, 0x0002, 1, 60, &vehicle_endpoint), 1),
        "127.0.0.6", m_sd_port);
    ASSERT_TRUE(WaitUntil([&] { return !port.served->offered_instances(k_demo_name, Instance_id("2")).empty(); }));
    // A reader reads five times in one second and twice in the next (a
    // method Demo lacks: answered at once, and read all the same).
    someip_test::Raw_peer reader("127.0.0.4", 0);
    for (std::uint16_t session = 1; session <= 7; ++session) {
        port.clock.advance(session == 6 ? std::chrono::seconds(1) : std::chrono::seconds(0));
        port.Send(reader, someip_test::DemoRequest(session, 0x0099));
        Bytes answer;
        ASSERT_TRUE(reader.Receive(answer));
        ASSERT_EQ(sip::read_header(answer.data()).session_id, session);
    }
    // While the port is held, 80 addresses send one request each, the
    // reader one among them, and the provider 50, a flood of its own: its
    // standing is what the process consumes of it, not requests.
    ASSERT_TRUE(port.Hold());
    std::vector<std::unique_ptr<someip_test::Raw_peer>> flood;
    for (std::uint16_t i = 0; i < 80; ++i) {
        flood.push_back(std::make_unique<someip_test::Raw_peer>("127.3.0." + std::to_string(i + 1), 0));
        port.Send(*flood.back(), someip_test::DemoRequest(1, 0x0001));
        if (i < 50) {
            port.Send(vehicle, someip_test::DemoRequest(static_cast<std::uint16_t>(0x7000 + i), 0x0001));
        }
        if (i == 40) {
            port.Send(reader, someip_test::DemoRequest(0x7777, 0x0001));
        }
    }
    port.provider->Release();
    Bytes answer;
    do {
        ASSERT_TRUE(reader.Receive(answer));
    } while (sip::read_header(answer.data()).session_id != 0x7777);
    EXPECT_EQ(sip::read_header(answer.data()).return_code, 0) << "refused";
    // The flood was a backlog: some of it refused unread, and the provider's
    // requests stood with the newcomers'.
    std::size_t refused = 0;
    for (const auto& sender : flood) {
        while (sender->Pending() && sender->Receive(answer)) {
            refused += sip::read_header(answer.data()).return_code != 0 ? 1U : 0U;
        }
    }
    EXPECT_GT(refused, 0U);
    std::size_t provider_served = 0;
    while (vehicle.Receive(answer, std::chrono::milliseconds(500))) {
        provider_served += sip::read_header(answer.data()).return_code == 0 ? 1U : 0U;
    }
    EXPECT_LT(provider_served, 25U) << "the provider's flood read as a provider's";
}

/// Keeps every sample; holds the thread that delivers them until released
/// (at most 10 s).
class Holding_recorder : public Raw_recorder {
public:
    void receive(const Payload& sample) override {
        Raw_recorder::receive(sample);
        m_hold.Hold();
    }
    bool WaitHolding() { return m_hold.WaitHeld(); }
    void Release() { m_hold.Release(); }

private:
    Thread_hold m_hold;
};

TEST_F(SomeipTransportTest, WhatAProviderSendsArrivesWhileAnotherAddressFillsTheConsumingPort) {
    auto consumer = NarrowConsumer(0x0D01);
    someip_test::Raw_peer sd("127.0.0.3", m_sd_port);
    someip_test::Raw_peer service("127.0.0.3", 0);
    auto recorder = std::make_shared<Holding_recorder>();
    const std::uint16_t port = SubscribeToHandOffer(*consumer, sd, service, m_sd_port, recorder);
    ASSERT_EQ(port, consumer->client_udp_port());

    // The first sample holds the thread that reads the consuming port while
    // the queue fills, and while the provider sends samples and a reply.
    const sip::Header notification = DemoValuesNotification();
    service.Send(someip_test::Message(notification, Bytes{1}), "127.0.0.5", port);
    ASSERT_TRUE(recorder->WaitHolding());
    someip_test::Raw_peer stranger("127.0.0.4", 0);
    for (std::uint16_t session = 1; session <= 3000; ++session) {
        stranger.Send(someip_test::DemoRequest(session), "127.0.0.5", port);
    }
    for (std::uint8_t value = 2; value <= 10; ++value) {
        service.Send(someip_test::Message(notification, Bytes{value}), "127.0.0.5", port);
    }
    auto replied = std::make_shared<std::atomic<bool>>(false);
    consumer->call(k_demo_name, Instance_id("2"), 3, Encode(std::uint32_t{2}) + Encode(std::uint32_t{3}),
                   [replied](Reply reply) { *replied = reply.kind == Reply::Kind::ok; });
    Bytes request;
    ASSERT_TRUE(service.Receive(request));
    sip::Header answer = sip::read_header(request.data());
    answer.message_type = static_cast<std::uint8_t>(sip::Message_type::response);
    service.Send(someip_test::Message(answer, Bytes{0, 0, 0, 5}), "127.0.0.5", port);
    recorder->Release();

    EXPECT_TRUE(WaitUntil([&] { return recorder->samples().size() == 10 && *replied; }))
        << recorder->samples().size() << " samples";
    std::vector<Payload> expected;
    for (std::uint8_t value = 1; value <= 10; ++value) {
        expected.push_back(Bytes{value});
    }
    EXPECT_EQ(recorder->samples(), expected);
    // The stranger's datagrams are still read, and refused, on the port.
    Bytes refusal;
    ASSERT_TRUE(stranger.Receive(refusal));
    EXPECT_EQ(sip::read_header(refusal.data()).return_code,
              static_cast<std::uint8_t>(ac::com::runtime::Platform_error::unknown_service));
}

TEST_F(SomeipTransportTest, WhatAProviderSendsToTheSdPortArrivesWhileAnotherAddressFillsIt) {
    auto consumer = NarrowConsumer(0x0D05);
    someip_test::Raw_peer sd("127.0.0.3", m_sd_port);
    someip_test::Raw_peer service("127.0.0.3", 0);
    // The consumer subscribes to the provider's offer, which acknowledges it:
    // a provider it uses, whose SD comes to a socket of its own.
    const auto recorder = std::make_shared<Raw_recorder>();
    ASSERT_NE(SubscribeToHandOffer(*consumer, sd, service, m_sd_port, recorder), 0);
    sip::Sd_message acknowledgement =
        someip_test::SdEntry(sip::Entry_type::subscribe_eventgroup_ack, k_demo, 0x0002, 1, 1, nullptr, 0x0002);
    sd.Send(someip_test::SdDatagram(acknowledgement, 2), "127.0.0.5", m_sd_port);
    // Read once the answer to a later find from elsewhere comes.
    auto provider = std::make_shared<Blocking_provider>();
    consumer->offer(k_demo_name, Instance_id("1"), provider);
    someip_test::Raw_peer finder("127.0.0.8", 0);
    ASSERT_TRUE(FindAnswered(finder, "127.0.0.5", m_sd_port, 0x0001));

    // A request the consumer serves holds the thread that reads its SD
    // sockets while another address fills the SD port and the provider
    // withdraws its offer.
    someip_test::Raw_peer requester("127.0.0.4", 0);
    requester.Send(someip_test::DemoRequest(1), "127.0.0.5", consumer->udp_port());
    ASSERT_TRUE(provider->WaitCalled());
    someip_test::Raw_peer stranger("127.0.0.4", m_sd_port);
    const Bytes find = someip_test::SdDatagram(DemoFind(0x0003), 1);  // of an instance nobody offers
    for (int i = 0; i < 3000; ++i) {
        stranger.Send(find, "127.0.0.5", m_sd_port);
    }
    const auto endpoint = someip_test::Endpoint("127.0.0.3", service.port(), sip::L4_protocol::udp);
    sd.Send(someip_test::SdDatagram(
                someip_test::SdEntry(sip::Entry_type::offer_service, k_demo, 0x0002, 1, 0, &endpoint), 3),
            "127.0.0.5", m_sd_port);
    provider->Release();
    EXPECT_TRUE(WaitUntil([&] { return consumer->offered_instances(k_demo_name, Instance_id("2")).empty(); }))
        << "the withdrawal lost in the flood";
}

/// The receive buffers (as the kernel reports them) of this process's UDP
/// sockets bound to `address`, or to the SD group on `sd_port`.
std::vector<int> ReceiveBuffersOf(const std::string& address, std::uint16_t sd_port) {
    std::vector<int> buffers;
    DIR* folder = ::opendir("/proc/self/fd");
    for (const dirent* entry = folder ? ::readdir(folder) : nullptr; entry != nullptr; entry = ::readdir(folder)) {
        const int fd = std::atoi(entry->d_name);
        int type = 0;
        socklen_t size = sizeof type;
        sockaddr_in own{};
        socklen_t own_size = sizeof own;
        if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) != 0 || type != SOCK_DGRAM ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&own), &own_size) != 0 || own.sin_family != AF_INET) {
            continue;
        }
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &own.sin_addr, text, sizeof text);
        if (text == address || (text == std::string("224.244.224.245") && ntohs(own.sin_port) == sd_port)) {
            int buffer = 0;
            size = sizeof buffer;
            ::getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, &size);
            buffers.push_back(buffer);
        }
    }
    if (folder != nullptr) {
        ::closedir(folder);
    }
    return buffers;
}

TEST_F(SomeipTransportTest, EveryUdpSocketAsksForAReceiveBufferForBursts) {
    constexpr int k_asked = 4 * 1024 * 1024;  // the default of udp_receive_buffer
    int rmem_max = 0;
    std::ifstream("/proc/sys/net/core/rmem_max") >> rmem_max;
    if (::geteuid() != 0 && rmem_max < k_asked) {
        std::cout << "net.core.rmem_max is " << rmem_max << "\n";
        GTEST_SKIP() << "only root may ask for a larger receive buffer";
    }
    Fake_provider own_port(k_demo_name, "2", server);  // instance "2" is served on a port of its own
    own_port.offer();
    ASSERT_NE(server->instance_port(k_demo_name, "2"), 0);
    // Served, consuming, instance "2" and SD on 127.0.0.1; the SD group of both transports.
    const std::vector<int> buffers = ReceiveBuffersOf("127.0.0.1", m_sd_port);
    EXPECT_EQ(buffers.size(), 6U);
    for (const int buffer : buffers) {
        EXPECT_GE(buffer, 2 * k_asked) << "the kernel reports twice what it grants";
    }
}

/// Sends UDP datagrams from any source address and port through a raw
/// socket, which needs root.
class Spoofer {
public:
    Spoofer() : m_fd(::socket(AF_INET, SOCK_RAW, IPPROTO_RAW)) {}
    ~Spoofer() { ::close(m_fd); }
    Spoofer(const Spoofer&) = delete;
    Spoofer& operator=(const Spoofer&) = delete;

    bool ready() const { return m_fd >= 0; }
    void Send(const char* from, std::uint16_t from_port, std::uint16_t to_port, const Bytes& payload) const {
        const sockaddr_in source = Loopback(from, from_port);
        const sockaddr_in target = Loopback("127.0.0.1", to_port);
        const auto total = static_cast<std::uint16_t>(28 + payload.size());
        const auto udp_length = static_cast<std::uint16_t>(8 + payload.size());
        Bytes packet = {
            0x45, 0, static_cast<std::uint8_t>(total >> 8U), static_cast<std::uint8_t>(total), 0, 0, 0, 0, 64, 17,
            0,    0};  // IPv4, no options; the kernel fills in the checksum
        const auto* from_bytes = reinterpret_cast<const std::uint8_t*>(&source.sin_addr);
        const auto* to_bytes = reinterpret_cast<const std::uint8_t*>(&target.sin_addr);
        packet.insert(packet.end(), from_bytes, from_bytes + 4);
        packet.insert(packet.end(), to_bytes, to_bytes + 4);
        const auto* ports = reinterpret_cast<const std::uint8_t*>(&source.sin_port);
        packet.insert(packet.end(), ports, ports + 2);
        ports = reinterpret_cast<const std::uint8_t*>(&target.sin_port);
        packet.insert(packet.end(), ports, ports + 2);
        packet.insert(packet.end(), {static_cast<std::uint8_t>(udp_length >> 8U), static_cast<std::uint8_t>(udp_length),
                                     0, 0});  // no UDP checksum
        packet = packet + payload;
        ::sendto(m_fd, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&target), sizeof target);
    }

private:
    int m_fd;
};

TEST_F(SomeipTransportTest, DatagramsFromSendersNoAnswerCanReachAreDroppedUnread) {
    const Spoofer spoofer;
    if (!spoofer.ready()) {
        GTEST_SKIP() << "a raw socket needs root";
    }
    auto provider = std::make_shared<someip_test::Holding_provider>();
    server->offer(k_demo_name, Instance_id("1"), provider);
    // The kernel fills in the unspecified address as a raw socket's source:
    // 0.0.0.0 cannot be sent from here.
    const std::vector<std::pair<const char*, std::uint16_t>> sources = {
        {"224.244.224.245", 40000}, {"255.255.255.255", 40000}, {"127.255.255.255", 40000}, {"127.0.0.3", 0}};
    std::uint16_t session = 1;
    for (const auto& source : sources) {
        // A request, and an offer whose endpoint is the sender's own address.
        spoofer.Send(source.first, source.second, server->udp_port(), someip_test::DemoRequest(session));
        const auto own = someip_test::Endpoint(source.first, 40000, sip::L4_protocol::udp);
        spoofer.Send(source.first, source.second, m_sd_port,
                     someip_test::SdDatagram(
                         someip_test::SdEntry(sip::Entry_type::offer_service, k_demo, 0x0002, 1, 60, &own), session));
        ++session;
    }
    // What comes after them on the same sockets is served once they were read.
    someip_test::Raw_peer other("127.0.0.4", 0);
    other.Send(someip_test::DemoRequest(0x7777), "127.0.0.1", server->udp_port());
    ASSERT_TRUE(FindAnswered(other, "127.0.0.1", m_sd_port));
    ASSERT_TRUE(WaitUntil([&] { return provider->calls() > 0; }));
    EXPECT_EQ(provider->calls(), 1U);
    EXPECT_EQ(server->offered_instances(k_demo_name, Instance_id("*")), std::vector<Instance_id>{Instance_id("1")});
}

/// The instances an SD datagram offers, as service id << 16 | instance id.
std::vector<std::uint32_t> Offered(const Bytes& datagram) {
    std::vector<std::uint32_t> offered;
    for (const auto& view : sip::split_datagram(datagram.data(), datagram.size()).messages) {
        sip::Sd_message message;
        if (sip::is_sd_header(view.header) && sip::parse_sd(view.payload, view.payload_size, message) == nullptr) {
            for (const auto& entry : message.entries) {
                if (entry.kind() == sip::Entry_type::offer_service) {
                    offered.push_back(std::uint32_t{entry.service_id} << 16U | entry.instance_id);
                }
            }
        }
    }
    return offered;
}

TEST(SomeipSdScheduleTest, OffersOfOneCycleShareAMessage) {
    const std::uint16_t sd_port = someip_test::FreeUdpPort();
    someip_test::Raw_peer group("224.244.224.245", sd_port, true);
    // Repetitions after 25 and 50 ms, then every 225 ms.
    auto deployment = someip_test::TestDeployment("127.0.0.4", sd_port, 0x0C01);
    deployment.service_discovery.repetitions_base_delay_ms = 25;
    deployment.service_discovery.cyclic_offer_delay_ms = 225;
    auto transport = std::make_shared<Someip_transport>(deployment);
    std::vector<std::uint32_t> offered;
    const auto next = [&] {  // the offers of the next datagram that holds any
        Bytes datagram;
        while (group.Receive(datagram)) {
            offered = Offered(datagram);
            if (!offered.empty()) {
                return true;
            }
        }
        return false;
    };
    const auto announced_three_times = [&](std::uint32_t instance) {
        for (int seen = 0; seen < 3; seen += static_cast<int>(std::count(offered.begin(), offered.end(), instance))) {
            if (!next()) {
                return false;
            }
        }
        return true;
    };
    // Three offers, each made once the one before has had its repetitions
    // (75 ms): on cycles of their own they would lie 75 ms apart.
    Fake_provider first(k_demo_name, "1", transport);
    first.offer();
    ASSERT_TRUE(announced_three_times(0x40010001));
    Fake_provider second(k_demo_name, "2", transport);
    second.offer();
    ASSERT_TRUE(announced_three_times(0x40010002));
    Fake_provider third(k_bulk_name, "1", transport);
    third.offer();
    int together = 0;
    for (int messages = 0; together < 5 && messages < 50; ++messages) {
        ASSERT_TRUE(next());
        together = offered.size() == 3 ? together + 1 : 0;
    }
    EXPECT_EQ(together, 5) << "five cycles in a row, each with one message of the three offers";
}

TEST_F(SomeipTransportTest, EventgroupsAskedForTogetherAreSubscribedInOneMessage) {
    someip_test::Raw_peer sd("127.0.0.3", m_sd_port);
    const auto endpoint = someip_test::Endpoint("127.0.0.3", 40000, sip::L4_protocol::udp);
    const auto offer = someip_test::SdEntry(sip::Entry_type::offer_service, k_demo, 0x0002, 1, 60, &endpoint);
    sd.Send(someip_test::SdDatagram(offer, 1), "127.0.0.2", m_sd_port);
    Finder finder(client, k_demo_name);
    ASSERT_TRUE(finder.WaitFor("2"));

    // A proxy's subscriptions, one event of each eventgroup after the other;
    // then the offer again, which renews both.
    client->subscribe(k_demo_name, Instance_id("2"), 0, std::make_shared<Raw_recorder>());
    client->subscribe(k_demo_name, Instance_id("2"), 1, std::make_shared<Raw_recorder>());
    const auto subscription = [](const sip::Sd_entry& e) { return e.kind() == sip::Entry_type::subscribe_eventgroup; };
    for (const std::uint16_t session : {std::uint16_t{2}, std::uint16_t{3}}) {
        sip::Sd_message message;
        ASSERT_TRUE(sd.ReceiveSd(subscription, message));
        std::vector<std::uint16_t> eventgroups;
        for (const auto& entry : message.entries) {
            eventgroups.push_back(entry.eventgroup_id);
        }
        EXPECT_EQ(eventgroups, (std::vector<std::uint16_t>{1, 2})) << "before the offer of session " << session;
        sd.Send(someip_test::SdDatagram(offer, session), "127.0.0.2", m_sd_port);
    }
}

// Other SOME/IP stacks of the host bind the SD port on 0.0.0.0 with address
// reuse and join the group there. Whichever starts first, the other binds
// too, and each keeps receiving the other's multicast SD: the transport's
// offer stays found, and so does the stack's beyond the TTL (1 s) of its offers.
TEST(SomeipSdPortTest, SharedWithAStackOnTheWildcardAddressWhicheverStartsFirst) {
    for (const bool stack_first : {true, false}) {
        SCOPED_TRACE(stack_first ? "stack first" : "transport first");
        const std::uint16_t sd_port = someip_test::FreeUdpPort();
        std::unique_ptr<someip_test::Raw_peer> stack;
        if (stack_first) {
            stack = std::make_unique<someip_test::Raw_peer>("0.0.0.0", sd_port, true);
        }
        auto transport = std::make_shared<Someip_transport>(someip_test::TestDeployment("127.0.0.2", sd_port, 0x0B01));
        if (!stack_first) {
            stack = std::make_unique<someip_test::Raw_peer>("0.0.0.0", sd_port, true);
        }
        Fake_provider bulk(k_bulk_name, "1", transport);
        bulk.offer();
        Finder finder(transport, k_demo_name);
        const auto endpoint = someip_test::Endpoint("127.0.0.3", 40000, sip::L4_protocol::udp);
        const auto offer = someip_test::SdEntry(sip::Entry_type::offer_service, k_demo, 0x0002, 1, 1, &endpoint);
        // The stack answers each of the transport's offers (every 100 ms) with its own.
        std::uint16_t session = 1;
        for (int cycle = 0; cycle < 20; ++cycle) {
            sip::Sd_message offers;
            ASSERT_TRUE(stack->ReceiveSd(
                [](const sip::Sd_entry& e) {
                    return e.kind() == sip::Entry_type::offer_service && e.service_id == 0x4002;
                },
                offers, std::chrono::milliseconds(1000)))
                << "cycle " << cycle;
            stack->SendMulticast(someip_test::SdDatagram(offer, session++), sd_port, "127.0.0.3");
            if (cycle == 0) {
                ASSERT_TRUE(finder.WaitFor("2"));
            }
        }
        EXPECT_EQ(finder.Instances(), std::vector<std::string>{"2"});
    }
}

}  // namespace
