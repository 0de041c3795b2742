/*
 * A Service_provider for tests that answers no call by itself: it keeps each call's reply handler
 * and counts the calls, and the test completes them all at once with AnswerAll. A mutex guards the
 * kept handlers and the count, so calls and AnswerAll can run on different threads.
 */
#ifndef ZUL_TESTS_PLATFORM_COM_SOMEIP_HOLDING_PROVIDER_H
#define ZUL_TESTS_PLATFORM_COM_SOMEIP_HOLDING_PROVIDER_H

#include "com/runtime/transport.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

namespace someip_test {

/// Keeps every call unanswered until told.
class Holding_provider : public ac::com::runtime::Service_provider {
public:
    void call(std::uint16_t, ac::com::runtime::Payload, ac::com::runtime::Reply_handler reply) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_replies.push_back(std::move(reply));
        ++m_calls;
    }
    void send_initial_value(std::uint16_t, ac::com::runtime::Event_receiver&) override {}
    bool writes(std::uint16_t method) const override { return method == m_writes; }
    /// Method `index` only writes, as a field's Set does.
    void WritesWith(std::uint16_t index) { m_writes = index; }
    std::size_t calls() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }
    // Takes the handlers out under the lock and runs them after it is released. A handler that
    // makes a new call then does not block on m_mutex, and that call waits for the next AnswerAll;
    // each handler gets a default Reply.
    void AnswerAll() {
        std::vector<ac::com::runtime::Reply_handler> replies;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            replies.swap(m_replies);
        }
        for (auto& reply : replies) {
            reply(ac::com::runtime::Reply{});
        }
    }

private:
    mutable std::mutex m_mutex;
    std::vector<ac::com::runtime::Reply_handler> m_replies;
    std::size_t m_calls{0};
    // 0xFFFF matches no method until WritesWith sets another one.
    std::atomic<std::uint16_t> m_writes{0xFFFF};
};

}  // namespace someip_test

#endif  // ZUL_TESTS_PLATFORM_COM_SOMEIP_HOLDING_PROVIDER_H
