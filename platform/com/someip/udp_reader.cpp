#include "com/someip/udp_reader.h"

#include "com/someip/message.h"
#include "com/someip/someip_bounds.h"

#include <algorithm>
#include <utility>

namespace ac {
namespace com {
namespace someip {

Udp_reader::Udp_reader(Handlers handlers)
    : m_handlers(std::move(handlers)),
      m_triage(Triage_bounds{
          Someip_bounds::backlog_standing, Someip_bounds::read_while_backlogged, Someip_bounds::counted_senders,
          Someip_bounds::backlog_quiet, Someip_bounds::sender_silence, Someip_bounds::senior_senders,
          Someip_bounds::standing_least_rate, Someip_bounds::messages_per_datagram, Someip_bounds::senior_rate}) {}

void Udp_reader::start(const Endpoint_ptr& endpoint) {
    // Asio's reactor wakes on edges: each wait follows a read that emptied
    // the socket, and the socket's own thread runs the reactor, so no edge
    // comes between that read and the wait.
    endpoint->socket->async_wait(boost::asio::ip::udp::socket::wait_read,
                                 [this, endpoint](const boost::system::error_code& error) {
                                     if (!error) {
                                         read(endpoint);
                                     }
                                 });
}

void Udp_reader::drain(const Endpoint_ptr& endpoint) {
    if (endpoint->socket->is_open()) {
        read_turn(endpoint);
    }
}

void Udp_reader::read(const Endpoint_ptr& endpoint) {
    if (!endpoint->socket->is_open()) {
        return;  // a provider's socket closed since
    }
    if (!read_turn(endpoint)) {
        start(endpoint);
        return;
    }
    // More may wait: the thread's other sockets and jobs go first.
    boost::asio::post(endpoint->socket->get_executor(), [this, endpoint] { read(endpoint); });
}

bool Udp_reader::read_turn(const Endpoint_ptr& endpoint) {
    for (std::size_t turn = 0; turn < Someip_bounds::reads_per_turn; ++turn) {
        int error = 0;
        const std::size_t count = m_batch.receive(endpoint->socket->native_handle(), error);
        if (error != 0) {
            m_handlers.failed(endpoint, error);
        }
        read_batch(endpoint, count);
        if (count < Datagram_batch::k_slots) {
            return false;
        }
    }
    return true;
}

void Udp_reader::read_batch(const Endpoint_ptr& endpoint, std::size_t count) {
    // What one provider sends is all read: it is the one the socket is for.
    const bool whole = of_one_provider(endpoint->role);
    m_senders.resize(count);
    m_weights.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        m_senders[i] = m_batch.sender(i).address;
        // What reading it costs: its messages, as many as are read of one.
        m_weights[i] =
            whole ? 1 : count_messages(m_batch.data(i), m_batch.size(i), Someip_bounds::messages_per_datagram);
    }
    const bool backlogged =
        count == Datagram_batch::k_slots && !whole && Datagram_batch::backlog_left(endpoint->socket->native_handle());
    const Time now = m_handlers.now();
    static const std::vector<std::uint32_t> none;
    // A provider stands as one where the process consumes what it is asked
    // for; what it sends to a served port it sends as anybody does, but
    // one that has served the process stands among the seniors there.
    const bool served = endpoint->role == Udp_role::served;
    const auto providers = backlogged || served ? m_handlers.providers() : nullptr;
    m_read = m_triage.choose(m_senders.data(), m_weights.data(), count, backlogged,
                             providers && !served ? providers->in_use : none, now);
    m_senior.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        m_senior[i] =
            served && (m_triage.senior(m_senders[i]) ||
                       std::binary_search(providers->serving.begin(), providers->serving.end(), m_senders[i]));
        // Whatever requests a sender at its bound sends would be refused.
        m_read[i] = m_read[i] && (!served || m_handlers.has_room(m_senders[i], m_senior[i]));
    }
    for (std::size_t i = 0; i < count; ++i) {
        const Peer from = m_batch.sender(i);
        if (!m_read[i]) {
            m_handlers.refuse(endpoint, from, m_batch.data(i), m_batch.size(i), m_senior[i],
                              backlogged ? "a backlog: what senders read before it send is read, those seen "
                                           "longest first, then what those with the fewest messages read send"
                                         : "requests in progress at their bound");
        } else {
            const Datagram_read read = m_handlers.read(endpoint, from, m_batch.data(i), m_batch.size(i), m_senior[i]);
            // Standing is earned and spent where a backlog is read by it: a
            // provider's own socket, read whole, takes none of its sender's.
            if (!whole) {
                m_triage.read(from.address, read.messages, read.earned, now);
            }
        }
    }
}

}  // namespace someip
}  // namespace com
}  // namespace ac
