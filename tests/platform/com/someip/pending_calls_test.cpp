/*
 * Tests the table of calls that wait for a reply. A reply takes a call only when it matches the
 * session, method, client, protocol and sender. A call fails once its deadline passes, which is
 * its add time plus the timeout, or when a predicate picks it. Failed calls' handlers are queued
 * in a Deferred list and run later. Session numbers wrap past 0 and past sessions still in use.
 */
#include "com/someip/pending_calls.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace pending_calls_test {

namespace sip = ac::com::someip;
using ac::com::runtime::Platform_error;
using ac::com::runtime::Reply;
using sip::Pending_call;
using sip::Pending_calls;
using sip::Time;

const Time k_now{std::chrono::hours(1)};
constexpr std::uint16_t k_client = 0x0100;

/// The replies calls got, in order: their text.
struct Replies {
    std::vector<std::string> texts;
    std::vector<Platform_error> codes;

    Pending_call Call(std::uint16_t method, const std::string& what, sip::Peer target = {0x7F000001, 30501}) {
        Pending_call call;
        // The handler captures this, so the Replies object must outlive every call that may still
        // run it.
        call.reply = [this](Reply reply) {
            texts.push_back(reply.kind == Reply::Kind::platform_error ? reply.error_text : "ok");
            codes.push_back(static_cast<Platform_error>(reply.return_code));
        };
        call.service_id = 0x4001;
        call.instance_id = 1;
        call.method_id = method;
        call.target = target;
        call.what = what;
        return call;
    }
};

// Runs the queued handlers and empties the list, as a caller does once it has released its lock.
void RunAll(sip::Deferred& deferred) {
    for (auto& job : deferred) {
        job();
    }
    deferred.clear();
}

sip::Header ReplyTo(std::uint16_t session, std::uint16_t method) {
    sip::Header header;
    header.service_id = 0x4001;
    header.method_id = method;
    header.client_id = k_client;
    header.session_id = session;
    return header;
}

TEST(PendingCallsTest, AReplyTakesItsCallOnlyWhenItMatchesTheRequestAndItsRoute) {
    Replies replies;
    Pending_calls calls(std::chrono::milliseconds(1000));
    const std::uint16_t session = calls.next_session();
    calls.add(session, replies.Call(7, "m7"), k_now);
    const sip::Peer provider{0x7F000001, 30501};
    struct Case {
        sip::Header header;
        std::uint16_t client;
        sip::Peer source;
        const char* why;
    };
    // Each case differs from the call in just one of session, method, client or sender, and leaves
    // the call waiting.
    for (const Case& c : {Case{ReplyTo(session + 1, 7), k_client, provider, "another session"},
                          Case{ReplyTo(session, 8), k_client, provider, "another method"},
                          Case{ReplyTo(session, 7), 0x0200, provider, "another client"},
                          Case{ReplyTo(session, 7), k_client, sip::Peer{0x7F000002, 30501}, "another sender"}}) {
        EXPECT_FALSE(calls.take_reply(c.header, c.client, sip::Protocol::udp, c.source, nullptr)) << c.why;
    }
    EXPECT_FALSE(calls.take_reply(ReplyTo(session, 7), k_client, sip::Protocol::tcp, provider, nullptr))
        << "over TCP, for a call made over UDP";
    const auto taken = calls.take_reply(ReplyTo(session, 7), k_client, sip::Protocol::udp, provider, nullptr);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->what, "m7");
    // Taking the call removes it from the table.
    EXPECT_EQ(calls.size(), 0U);
}

TEST(PendingCallsTest, CallsFailWhenTheirDeadlinePassesOrWhatTheyNeedGoes) {
    Replies replies;
    Pending_calls calls(std::chrono::milliseconds(1000));
    EXPECT_EQ(calls.next_due(), Time::max());
    calls.add(calls.next_session(), replies.Call(1, "first"), k_now);
    calls.add(calls.next_session(), replies.Call(2, "second"), k_now + std::chrono::milliseconds(500));
    calls.add(calls.next_session(), replies.Call(3, "third"), k_now + std::chrono::milliseconds(600));
    // The earliest deadline is the first call's k_now plus the 1000 ms timeout.
    EXPECT_EQ(calls.next_due(), k_now + std::chrono::milliseconds(1000));

    sip::Deferred deferred;
    calls.expire(k_now + std::chrono::milliseconds(999), deferred);
    EXPECT_TRUE(deferred.empty());
    // The deadline is inclusive: the first call expires at exactly +1000 ms and not at +999 ms.
    calls.expire(k_now + std::chrono::milliseconds(1000), deferred);
    // The second lambda writes the failed call's error text.
    calls.fail_if([](const Pending_call& call) { return call.method_id == 3; },
                  [](const Pending_call& call) { return "gone: " + call.what; }, Platform_error::not_reachable,
                  deferred);
    EXPECT_TRUE(replies.texts.empty()) << "handlers run once the caller lets its lock go";
    RunAll(deferred);
    EXPECT_EQ(replies.texts,
              (std::vector<std::string>{"No reply within 1000 ms (request_timeout_ms) for first", "gone: third"}));
    EXPECT_EQ(replies.codes, (std::vector<Platform_error>{Platform_error::timeout, Platform_error::not_reachable}));
    EXPECT_EQ(calls.size(), 1U);
    // Only the second call is left, due at 500 + 1000 ms.
    EXPECT_EQ(calls.next_due(), k_now + std::chrono::milliseconds(1500));
}

TEST(PendingCallsTest, SessionsSkipThoseOfCallsStillWaitingAndTheTableIsBounded) {
    Replies replies;
    // The second argument bounds the table: with 3, full() turns true at the third call.
    Pending_calls calls(std::chrono::milliseconds(1000), 3);
    const std::uint16_t first = calls.next_session();
    EXPECT_EQ(first, 1);
    calls.add(first, replies.Call(1, "a"), k_now);
    // The first session was 1, so 0xFFFE more calls bring the counter to 0xFFFF.
    for (int i = 0; i < 0xFFFE; ++i) {
        calls.next_session();  // to 0xFFFF
    }
    // The counter wraps, skips 0, and skips 1 because call "a" still waits.
    EXPECT_EQ(calls.next_session(), 2) << "wraps past 0 and past the session still waiting";
    calls.add(2, replies.Call(1, "b"), k_now);
    EXPECT_FALSE(calls.full());
    calls.add(3, replies.Call(1, "c"), k_now);
    EXPECT_TRUE(calls.full());
}

}  // namespace pending_calls_test
