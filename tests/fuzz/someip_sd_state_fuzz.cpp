// Drives the service discovery of one SOME/IP transport through a sequence
// of SD messages from a few peers, with time moved between them: offers and
// StopOffers of the instances it consumes, finds and subscriptions of the
// one it offers, acknowledgements, restarts (session and reboot flag) and
// TTLs that run out. The transport (a fresh one per input, on loopback, with
// a clock of its own) must neither crash, nor hang, nor stop answering.
//
// An input is a list of steps; each begins with a byte whose low two bits
// say what it is:
//   0, 1  an SD message: sender (bits 0-1 its address, bit 2 one of two
//         ports there, bit 3 multicast, bit 4 reboot flag, bit 5 unicast
//         flag), session (two bytes), entry count - 1 (three bits), then six
//         bytes per entry: type, service instance (bit 7: a wrong major
//         version), eventgroup, TTL, endpoint option (bit 4: a second,
//         conflicting one), port;
//   2     time moves on by the next byte times 100 ms;
//   3     a call to the consumed Demo instance.
#include "com/someip/someip_transport.h"
#include "platform/com/someip/raw_peer.h"

#include <arpa/inet.h>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <tuple>
#include <vector>

namespace {

namespace sip = ac::com::someip;
using ac::com::runtime::Instance_id;
using ac::com::runtime::Payload;
using ac::com::runtime::Reply;
using ac::com::runtime::Reply_handler;
using someip_test::Raw_peer;

const char* const k_address = "127.0.0.90";
const char* const k_probe_address = "127.0.0.95";
const std::array<const char*, 4> k_peer_addresses = {"127.0.0.91", "127.0.0.92", "127.0.0.93", "127.0.0.94"};
constexpr std::size_t k_max_steps = 64;

/// Answers every call with an empty payload; a field's value is one byte.
class Provider : public ac::com::runtime::Service_provider {
public:
    void call(std::uint16_t, Payload, Reply_handler reply) override { reply(Reply{}); }
    void send_initial_value(std::uint16_t, ac::com::runtime::Event_receiver& receiver) override {
        receiver.receive(Payload{1});
    }
};

class Receiver : public ac::com::runtime::Event_receiver {
public:
    void receive(const Payload&) override {}
};

/// Reads the input front to back; past its end every byte is 0.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    bool more() const { return m_at < m_size; }
    std::uint8_t next() { return m_at < m_size ? m_data[m_at++] : 0; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at{0};
};

sip::Sd_entry Entry(Reader& in, const std::string& sender, sip::Sd_message& message) {
    static const std::array<sip::Entry_type, 4> types = {sip::Entry_type::find_service, sip::Entry_type::offer_service,
                                                         sip::Entry_type::subscribe_eventgroup,
                                                         sip::Entry_type::subscribe_eventgroup_ack};
    // Demo "1" (offered here), Demo "2" and Bulk "1" (consumed here), a service not configured.
    static const std::array<std::array<std::uint16_t, 3>, 4> instances = {
        {{0x4001, 0x0001, 1}, {0x4001, 0x0002, 1}, {0x4002, 0x0001, 3}, {0x4999, 0x0001, 1}}};
    static const std::array<std::uint32_t, 5> ttls = {0, 1, 3, 60, sip::k_ttl_infinite};
    const std::uint8_t type = in.next();
    const std::uint8_t instance = in.next();
    const std::uint8_t eventgroup = in.next();
    const std::uint8_t ttl = in.next();
    const std::uint8_t option = in.next();
    const std::uint8_t port = in.next();
    const auto& named = instances[instance % instances.size()];
    sip::Sd_entry entry;
    entry.type = static_cast<std::uint8_t>(types[type % types.size()]);
    entry.service_id = named[0];
    entry.instance_id = named[1];
    entry.major_version = static_cast<std::uint8_t>((instance & 0x80U) != 0 ? 9 : named[2]);
    entry.minor_version = sip::k_any_minor_version;
    entry.ttl = ttls[ttl % ttls.size()];
    entry.eventgroup_id = static_cast<std::uint16_t>(eventgroup % 3 == 2 ? 0x7777 : eventgroup % 3 + 1);
    if (entry.kind() == sip::Entry_type::find_service) {
        entry.instance_id = (instance & 0x40U) != 0 ? sip::k_any_instance : entry.instance_id;
        return entry;
    }
    const std::uint8_t where = option % 4;
    if (where == 0) {
        return entry;  // no endpoint
    }
    const std::string address = where == 3 ? "127.0.0.99" : sender;
    const auto protocol = where == 2 ? sip::L4_protocol::tcp : sip::L4_protocol::udp;
    const auto endpoint_port = static_cast<std::uint16_t>(port == 0 ? 0 : 40000 + port);
    entry.index_1 = static_cast<std::uint8_t>(message.options.size());
    entry.count_1 = 1;
    message.options.push_back(someip_test::Endpoint(address, endpoint_port, protocol));
    if ((option & 0x10U) != 0) {
        entry.count_1 = 2;
        message.options.push_back(
            someip_test::Endpoint(address, static_cast<std::uint16_t>(endpoint_port + 1), protocol));
    }
    return entry;
}

/// One transport and its peers, for one input.
class Harness {
public:
    Harness()
        : m_transport(std::make_shared<sip::Someip_transport>(someip_test::TestDeployment(k_address, sd_port(), 0x0A01),
                                                              m_clock.function())),
          m_probe(k_probe_address, 0) {
        m_transport->offer("zul::test::Demo", Instance_id("1"), std::make_shared<Provider>());
        for (const auto& [service, instance, event] : std::vector<std::tuple<const char*, const char*, std::uint16_t>>{
                 {"zul::test::Demo", "2", 0}, {"zul::test::Demo", "2", 1}, {"zul::test::Bulk", "1", 0}}) {
            m_transport->subscribe(service, Instance_id(instance), event, std::make_shared<Receiver>());
        }
    }

    void message(Reader& in) {
        const std::uint8_t sender = in.next();
        const std::uint16_t session = static_cast<std::uint16_t>((in.next() << 8U) | in.next());
        const std::size_t count = in.next() % 8U + 1;
        const std::string address = k_peer_addresses[sender % k_peer_addresses.size()];
        sip::Sd_message message;
        message.reboot = (sender & 0x10U) != 0;
        message.unicast = (sender & 0x20U) != 0;
        for (std::size_t i = 0; i < count; ++i) {
            message.entries.push_back(Entry(in, address, message));
        }
        Raw_peer& peer = this->peer(sender & 0x07U);
        const auto datagram = someip_test::SdDatagram(message, session);
        if ((sender & 0x08U) != 0) {
            peer.SendMulticast(datagram, sd_port());
        } else {
            peer.Send(datagram, k_address, sd_port());
        }
    }

    void advance(std::uint8_t tenths) {
        m_clock.advance(std::chrono::milliseconds(100 * tenths));
        settle();
    }

    void call() {
        m_transport->call("zul::test::Demo", Instance_id("2"), 3, Payload(8, 0), [](Reply) {});
    }

    /// Waits until the transport has read all sent so far, on both channels:
    /// it answers a find of the probe on each. A find is sent again when its
    /// answer is late, as one that a full receive buffer dropped would be.
    /// Each try comes a find interval later and repeats its entry, so that
    /// neither the interval nor the bytes an address may be sent in answer
    /// hold the answer back.
    void settle() {
        sip::Sd_message find =
            someip_test::SdEntry(sip::Entry_type::find_service, 0x4001, sip::k_any_instance, 0xFF, 3);
        find.unicast = true;
        find.entries.front().minor_version = sip::k_any_minor_version;
        find.entries.resize(4, find.entries.front());
        for (const bool multicast : {false, true}) {
            bool answered = false;
            for (int attempt = 0; attempt < 4 && !answered; ++attempt) {
                m_clock.advance(std::chrono::milliseconds(100));
                const auto datagram = someip_test::SdDatagram(find, ++m_probe_session);
                if (multicast) {
                    m_probe.SendMulticast(datagram, sd_port());
                } else {
                    m_probe.Send(datagram, k_address, sd_port());
                }
                sip::Sd_message offer;
                answered =
                    m_probe.ReceiveSd([](const sip::Sd_entry& e) { return e.kind() == sip::Entry_type::offer_service; },
                                      offer, std::chrono::seconds(1));
            }
            if (!answered) {
                std::fprintf(stderr, "the transport stopped answering finds (%s)\n",
                             multicast ? "multicast" : "unicast");
                std::abort();
            }
        }
    }

private:
    /// The SD port of every input's transport. A socket of this process
    /// holds it for the whole run (with address reuse, as the transport's SD
    /// sockets have), so that no socket bound to port 0 lands on it between
    /// one input's transport and the next.
    static std::uint16_t sd_port() {
        static const std::uint16_t port = [] {
            const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
            const int on = 1;
            sockaddr_in address{};
            address.sin_family = AF_INET;
            socklen_t size = sizeof address;
            if (fd < 0 || ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
                ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
                ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
                std::perror("SD port");
                std::abort();
            }
            return ntohs(address.sin_port);
        }();
        return port;
    }

    /// Two senders per address: a peer's SD socket, and another process there.
    Raw_peer& peer(unsigned index) {
        auto& slot = m_peers[index];
        if (!slot) {
            slot = std::make_unique<Raw_peer>(k_peer_addresses[index % k_peer_addresses.size()], 0);
        }
        return *slot;
    }

    someip_test::Manual_clock m_clock;
    std::shared_ptr<sip::Someip_transport> m_transport;
    Raw_peer m_probe;
    std::uint16_t m_probe_session{0};
    std::array<std::unique_ptr<Raw_peer>, 8> m_peers;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in(data, size);
    Harness harness;
    for (std::size_t step = 0; step < k_max_steps && in.more(); ++step) {
        const std::uint8_t kind = in.next();
        switch (kind % 4U) {
            case 2:
                harness.advance(in.next());
                break;
            case 3:
                harness.call();
                break;
            default:
                harness.message(in);
                break;
        }
    }
    harness.settle();
    return 0;
}
