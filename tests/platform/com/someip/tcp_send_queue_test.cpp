/*
 * Tests Tcp_send_queue, which holds the messages waiting to go out on one TCP connection and tells
 * its owner when to act. A queue built with true starts open; one built with false starts
 * connecting and only writes once open() is called. push returns whether the message was accepted,
 * whether a write should start and whether to watch for the drain. next hands out messages in
 * order, one at a time, and written reports when reading may resume. Each message costs its size
 * plus k_overhead against the bounds.
 */
#include "com/someip/tcp_send_queue.h"

#include <gtest/gtest.h>
#include <memory>

namespace tcp_send_queue_test {

namespace sip = ac::com::someip;
using sip::Someip_bounds;
using sip::Tcp_send_queue;
using sip::Time;

// One hour past the clock's epoch, so adding seconds gives distinct, ordered times.
const Time k_now{std::chrono::hours(1)};

std::shared_ptr<const sip::Bytes> Message(std::size_t size) {
    return std::make_shared<const sip::Bytes>(size, 0);
}

// A queue built with false starts connecting; nothing is written until open().
TEST(TcpSendQueueTest, AConnectionBeingOpenedWritesWhatWaitedOnceOpenOneMessageAtATime) {
    Tcp_send_queue queue(false);
    EXPECT_EQ(queue.state(), Tcp_send_queue::State::connecting);
    const auto first = queue.push(Message(10), k_now);
    EXPECT_TRUE(first.accepted);
    EXPECT_FALSE(first.start_write) << "not connected yet";
    // open() is true only the first time, and only because a message waited.
    EXPECT_TRUE(queue.open()) << "what waited goes out";
    EXPECT_FALSE(queue.open());
    EXPECT_FALSE(queue.push(Message(20), k_now).start_write) << "a write is under way";
    // Messages come out in push order; written() stays false because reading was never paused.
    EXPECT_EQ(queue.next()->size(), 10U);
    EXPECT_FALSE(queue.written());
    EXPECT_EQ(queue.next()->size(), 20U);
    EXPECT_FALSE(queue.written());
    EXPECT_EQ(queue.next(), nullptr) << "drained: the write stops";
    EXPECT_EQ(queue.cost(), 0U);
    // Once next() has returned null, the write loop has stopped, so the next push must start it
    // again.
    EXPECT_TRUE(queue.push(Message(30), k_now).start_write);
}

TEST(TcpSendQueueTest, AnAcceptedConnectionPausesReadingWhileTooMuchWaitsAndResumesOnceDrained) {
    Tcp_send_queue queue(true);
    EXPECT_EQ(queue.state(), Tcp_send_queue::State::open);
    // Two messages that cost the bound exactly, with their overhead.
    const std::size_t half = Someip_bounds::tcp_unsent / 2 - Tcp_send_queue::k_overhead;
    EXPECT_TRUE(queue.push(Message(half), k_now).start_write);
    // A cost equal to the bound is not yet over it.
    EXPECT_FALSE(queue.push(Message(half), k_now).watch_drain);
    EXPECT_FALSE(queue.pause_reading());
    // This push takes the cost over the bound, so drain watching starts and unsent_since records
    // this push's time.
    const auto over = queue.push(Message(100), k_now + std::chrono::seconds(1));
    EXPECT_TRUE(over.watch_drain);
    EXPECT_EQ(queue.unsent_since(), k_now + std::chrono::seconds(1));
    EXPECT_FALSE(queue.push(Message(100), k_now + std::chrono::seconds(2)).watch_drain) << "watched already";
    EXPECT_TRUE(queue.pause_reading());
    ASSERT_NE(queue.next(), nullptr);
    // Handing out the first message brings the cost back within the bound, so reading resumes and
    // unsent_since resets to Time::max().
    EXPECT_TRUE(queue.written()) << "back within the bound: reading resumes";
    EXPECT_EQ(queue.unsent_since(), Time::max());
    ASSERT_NE(queue.next(), nullptr);
    EXPECT_FALSE(queue.written()) << "resumed once";
}

TEST(TcpSendQueueTest, AConnectionBeingOpenedNeverPausesReading) {
    Tcp_send_queue queue(false);
    queue.open();
    // Over the bound, yet a connecting queue never asks to watch the drain.
    const auto over = queue.push(Message(Someip_bounds::tcp_unsent + 1), k_now);
    EXPECT_FALSE(over.watch_drain);
    EXPECT_FALSE(queue.pause_reading());
}

TEST(TcpSendQueueTest, MessagesBeyondTheBoundOrAfterTheCloseAreRefused) {
    Tcp_send_queue queue(false);
    const std::size_t big = Someip_bounds::tcp_queued / 2;
    EXPECT_TRUE(queue.push(Message(big), k_now).accepted);
    // Cost big + k_overhead twice is 2 * big + 2 * k_overhead, which is over tcp_queued.
    EXPECT_FALSE(queue.push(Message(big), k_now).accepted) << "with its overhead, beyond the bound";
    // big + k_overhead plus big - k_overhead comes to 2 * big, which is at most tcp_queued.
    EXPECT_TRUE(queue.push(Message(big - 2 * Tcp_send_queue::k_overhead), k_now).accepted);
    // close() empties the queue and reports true only the first time; after it every call refuses
    // or does nothing.
    EXPECT_TRUE(queue.close());
    EXPECT_FALSE(queue.close());
    EXPECT_EQ(queue.cost(), 0U);
    EXPECT_FALSE(queue.push(Message(1), k_now).accepted);
    EXPECT_FALSE(queue.open());
    EXPECT_EQ(queue.next(), nullptr);
    EXPECT_FALSE(queue.written()) << "a write that completes after the close";
}

}  // namespace tcp_send_queue_test
