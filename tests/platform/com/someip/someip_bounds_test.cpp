#include "com/someip/someip_bounds.h"

#include "support/declared_members.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace someip_bounds_test {

using ac::com::someip::Someip_bounds;

std::string Count(std::size_t value) {
    std::string digits = std::to_string(value);
    for (std::size_t at = digits.size(); at > 3; at -= 3) {
        digits.insert(at - 3, ",");
    }
    return digits;
}

std::string Size(std::size_t bytes) {
    constexpr std::size_t kib = 1024;
    if (bytes % (kib * kib) == 0) {
        return Count(bytes / (kib * kib)) + " MiB";
    }
    return bytes % kib == 0 ? Count(bytes / kib) + " KiB" : Count(bytes) + " bytes";
}

template <typename Duration>
std::string Span(Duration duration) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

/// A rate as the docs give it: "16, then 16 a second".
std::string Rate_text(const ac::com::someip::Rate& rate) {
    return Count(rate.burst) + ", then " + Count(static_cast<std::size_t>(std::chrono::seconds(1) / rate.period)) +
           " a second";
}

/// The rows of the table of bounds in the docs: name, value.
std::map<std::string, std::string> DocumentedBounds() {
    std::ifstream doc(ZUL_WIRE_DOC);
    std::map<std::string, std::string> rows;
    const std::regex row(R"(^\| `([a-z_]+)` \| ([^|]+) \|)");
    std::string line;
    std::smatch match;
    while (std::getline(doc, line)) {
        if (std::regex_search(line, match, row)) {
            rows[match[1]] = match[2];
        }
    }
    return rows;
}

template <typename Value>
std::set<std::string> Names(const std::map<std::string, Value>& rows) {
    std::set<std::string> names;
    for (const auto& row : rows) {
        names.insert(row.first);
    }
    return names;
}

// The struct is the list: a bound added to it without its value below and its
// row in the docs fails here.
TEST(SomeipBoundsTest, TheDocsTableGivesEveryBoundWithItsValue) {
    using B = Someip_bounds;
    const std::map<std::string, std::string> bounds = {
        {"requests_in_flight", Count(B::requests_in_flight)},
        {"requests_per_sender", Count(B::requests_per_sender)},
        {"requests_reserved", Count(B::requests_reserved)},
        {"messages_per_datagram", Count(B::messages_per_datagram)},
        {"datagrams_per_read", Count(B::datagrams_per_read)},
        {"backlog_share_denominator", Count(B::backlog_share_denominator)},
        {"backlog_standing", Count(B::backlog_standing)},
        {"read_while_backlogged", Count(B::read_while_backlogged)},
        {"backlog_quiet", Span(B::backlog_quiet)},
        {"reads_per_turn", Count(B::reads_per_turn)},
        {"counted_senders", Count(B::counted_senders)},
        {"sender_silence", Span(B::sender_silence)},
        {"senior_senders", Count(B::senior_senders)},
        {"refusal_answers_per_sender", Rate_text(B::refusal_answers_per_sender)},
        {"refusal_answers", Rate_text(B::refusal_answers)},
        {"answer_credit", Size(B::answer_credit)},
        {"answer_allowance", Size(B::answer_allowance)},
        {"answer_allowance_return", Span(B::answer_allowance_return)},
        {"pending_calls", Count(B::pending_calls)},
        {"send_wait", Span(B::send_wait)},
        {"sd_entries_per_message", Count(B::sd_entries_per_message)},
        {"sd_peers", Count(B::sd_peers)},
        {"sd_peers_freed", Count(B::sd_peers_freed(B::sd_peers))},
        {"sd_senders_per_peer", Count(B::sd_senders_per_peer)},
        {"sd_credit", Size(B::sd_credit)},
        {"sd_allowance", Size(B::sd_allowance)},
        {"sd_allowance_return", Span(B::sd_allowance_return)},
        {"connect_cost", Size(B::connect_cost)},
        {"unicast_answer_interval", Span(B::unicast_answer_interval)},
        {"group_answer_interval", Span(B::group_answer_interval)},
        {"provider_return", Span(B::provider_return)},
        {"server_subscriptions", Count(B::server_subscriptions)},
        {"subscriber_endpoints", Count(B::subscriber_endpoints)},
        {"accepted_connections", Count(B::accepted_connections)},
        {"tcp_filling", Count(B::tcp_filling(B::accepted_connections))},
        {"tcp_first_byte_timeout", Span(B::tcp_first_byte_timeout)},
        {"connect_backoff", Span(B::connect_backoff)},
        {"connect_backoff_limit", Span(B::connect_backoff_limit)},
        {"connect_backoffs", Count(B::connect_backoffs)},
        {"accept_backoff", Span(B::accept_backoff)},
        {"tcp_message_timeout", Span(B::tcp_message_timeout)},
        {"tcp_partial_messages", Count(B::tcp_partial_messages)},
        {"tcp_unsent", Size(B::tcp_unsent)},
        {"tcp_drain_timeout", Span(B::tcp_drain_timeout)},
        {"tcp_queued", Size(B::tcp_queued)},
        {"log_interval", Span(B::log_interval)},
        {"logged_lines", Count(B::logged_lines)},
        {"log_record_burst", Count(B::log_record_burst)},
        {"log_record_period", Span(B::log_record_period)},
    };
    EXPECT_EQ(
        test_support::MembersApart(test_support::DeclaredMembers(ZUL_BOUNDS_HEADER, "Someip_bounds"), Names(bounds)),
        "")
        << "every member of Someip_bounds, and only they, has its value written here";
    EXPECT_EQ(DocumentedBounds(), bounds) << ZUL_WIRE_DOC;
}

// The forms a member takes in a struct of bounds, each found once; nested
// types, aliases and the bodies of functions are no members of the list.
TEST(SomeipBoundsTest, DeclaredMembersFindsEveryFormOfMember) {
    const std::string path = testing::TempDir() + "declared_members_" + std::to_string(::getpid()) + ".h";
    std::ofstream(path) << R"(struct Other { int not_this; };
struct Listed {
    /// int commented_out{1};
    static constexpr std::size_t braced{4};  // int trailing = 2;
    static constexpr Rate assigned = per_second(16, 16);
    std::chrono::milliseconds plain{5000};
    static constexpr std::array<int, 3> templated{};
    static constexpr std::size_t function(std::size_t n) { return n / 8; }
    static constexpr std::chrono::steady_clock::duration
        wrapped = ara::log::LineRate::kPeriod;
    struct Nested { int inner; };
    using Alias = int;
    const char* text = "a; b { c";
};
)";
    EXPECT_EQ(test_support::DeclaredMembers(path, "Listed"),
              (std::set<std::string>{"braced", "assigned", "plain", "templated", "function", "wrapped", "text"}));
    EXPECT_THROW(test_support::DeclaredMembers(path, "Missing"), std::runtime_error);
    std::remove(path.c_str());
}

}  // namespace someip_bounds_test
