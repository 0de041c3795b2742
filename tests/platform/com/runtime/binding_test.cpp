/*
 * Tests the binding for the Demo service: discovery, field subscription and caching, handler
 * threading, method processing modes, stopping an offer, error replies and the checks made before
 * offering. Real Demo_skeleton instances are reached through Demo_proxy, while Fake_provider plays
 * a service that sends chosen bytes or replies, and Test_client sends raw calls. SetUp gives every
 * test a fresh in-process transport, and the tests wait with WaitUntil polling because delivery
 * happens on pool threads. Method 3 is add, whose request packs a into the upper and b into the
 * lower 32 bits of one uint64; event 0 is counters and event 1 is values.
 */
#include "com/runtime/component_singleton.h"
#include "com/runtime/trace_logger.h"
#include "com/testing/fake_provider.h"
#include "com/testing/test_client.h"
#include "platform/com/runtime/demo_service.h"
#include "posix/named_thread.h"
#include "support/log_capture.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using ac::com::cpp_binding::Method_call_processing_mode;
using ac::com::cpp_binding::proxy::Handle_type;
using ac::com::cpp_binding::proxy::Proxy_impl;
using demo::Counted;
using demo::Demo;
using demo::Demo_proxy;
using demo::Demo_skeleton;
using demo::Value;
using demo::WaitUntil;
using zul::com_testing::Fake_provider;
using zul::com_testing::Test_client;

// Reads the count of the first element; an empty Value gives 0xFFFFFFFF, a count no test sends, so
// it never matches an expected value.
std::uint32_t CountOf(const Value& value) {
    return value.empty() ? 0xFFFFFFFFU : *value.front().count;
}

/// A gate the test opens; handlers wait at it.
class Latch {
public:
    // Sets the flag under the lock and then wakes all waiters; once open it stays open, so any
    // later wait returns at once.
    void open() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
    }
    void wait() {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The predicate covers spurious wakeups as well as an open that happened before the wait
        // began.
        m_changed.wait(lock, [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open{false};
};

class BindingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ac::com::runtime::Component_singleton::set_transport(
            std::make_shared<ac::com::runtime::In_process_transport>());
    }

    // Finds Demo on `instance` and builds a proxy from the first handle.
    std::unique_ptr<Demo_proxy> Connect(const std::string& instance = "*") {
        std::mutex mutex;
        std::vector<Handle_type> found;
        // The find handle is declared after found and mutex, so it is destroyed before them and,
        // as the first test shows, no handler run follows its end.
        auto handle = Proxy_impl<Demo>::start_find_service(
            [&](std::vector<Handle_type> handles) {
                std::lock_guard<std::mutex> lock(mutex);
                // Only the first non-empty list is kept; an empty first report leaves found empty
                // so that a later report can fill it.
                if (found.empty()) {
                    found = std::move(handles);
                }
            },
            instance);
        EXPECT_TRUE(WaitUntil([&] {
            std::lock_guard<std::mutex> lock(mutex);
            return !found.empty();
        }));
        std::lock_guard<std::mutex> lock(mutex);
        return found.empty() ? nullptr : std::make_unique<Demo_proxy>(found.front());
    }

    // Every field updated once and the Set handler in place: ready to offer.
    static void MakeOfferable(Demo_skeleton& skeleton) {
        // OfferService refuses a skeleton that lacks any one of these three, as the last test
        // checks.
        skeleton.counters.Update({});
        skeleton.values.Update({});
        skeleton.values.RegisterSetHandler([](const Value& v) { return eb::com::make_ready_future(v); });
    }

    static Demo_skeleton::Add_handler Adder() {
        return [](std::uint32_t a, std::uint32_t b) { return eb::com::make_ready_future(a + b); };
    }
};

TEST_F(BindingTest, FindServiceListsAtOnceOnOfferAndOnWithdrawUntilTheHandleDies) {
    std::mutex mutex;
    std::vector<std::vector<std::string>> lists;
    auto snapshot = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        return lists;
    };
    auto handle = std::make_unique<ac::com::cpp_binding::Find_service_handle>(Proxy_impl<Demo>::start_find_service(
        [&](std::vector<Handle_type> handles) {
            std::vector<std::string> ids;
            for (const auto& h : handles) {
                ids.push_back(h.get_instance_id().to_string());
            }
            std::lock_guard<std::mutex> lock(mutex);
            lists.push_back(ids);
        },
        "*"));
    // The handler runs once at the start with an empty list, before anything is offered.
    ASSERT_TRUE(WaitUntil([&] { return snapshot().size() == 1; }));
    EXPECT_TRUE(snapshot()[0].empty());

    Fake_provider first("zul::test::Demo", "A");
    Fake_provider second("zul::test::Demo", "B");
    // other has the same instance id but a different service, so it never appears in the lists.
    Fake_provider other("zul::test::Other", "A");
    first.offer();
    ASSERT_TRUE(WaitUntil([&] { return snapshot().size() == 2; }));
    second.offer();
    other.offer();
    // second and other are offered together, but only one new list, A and B, is expected because
    // other is ignored.
    ASSERT_TRUE(WaitUntil([&] { return snapshot().size() == 3; }));
    EXPECT_EQ(snapshot()[2], (std::vector<std::string>{"A", "B"}));
    first.withdraw();
    ASSERT_TRUE(WaitUntil([&] { return snapshot().size() == 4; }));
    EXPECT_EQ(snapshot()[3], std::vector<std::string>{"B"});

    // Once the handle is gone, neither a withdraw nor a new offer produces a list; the 50 ms sleep
    // gives any late run time to show up.
    handle.reset();
    second.withdraw();
    first.offer();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(snapshot().size(), 4U);
}

TEST_F(BindingTest, ProxyDestroyedFromItsOwnFindHandlerDoesNotDeadlock) {
    Fake_provider provider("zul::test::Demo", "1");
    provider.set_field(1, Counted(1));
    provider.offer();
    std::mutex mutex;
    std::unique_ptr<Demo_proxy> proxy;
    std::atomic<int> runs{0};
    std::atomic<int> received{0};
    // The handler takes the same mutex the test uses and destroys the proxy from inside its own
    // run; the test checks that this finishes.
    auto handle = Proxy_impl<Demo>::start_find_service(
        [&](std::vector<Handle_type> handles) {
            std::lock_guard<std::mutex> lock(mutex);
            if (handles.empty()) {
                proxy.reset();  // unsubscribes and waits for its handler runs
            } else if (!proxy) {
                proxy = std::make_unique<Demo_proxy>(handles.front());
                proxy->values.set_receive_handler([&] { ++received; });
                proxy->values.subscribe(1, 1);
            }
            ++runs;
        },
        "*");
    // Subscribing delivers the field's current value, 1, so a single receive shows the proxy is
    // live before the withdraw.
    ASSERT_TRUE(WaitUntil([&] { return received.load() == 1; }));
    provider.withdraw();
    // The second run gets the empty list from the withdraw, which resets the proxy.
    ASSERT_TRUE(WaitUntil([&] { return runs.load() == 2; }));
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(proxy, nullptr);
}

TEST_F(BindingTest, SubscribeDeliversTheCurrentValueFirstThenUpdates) {
    Demo_skeleton skeleton("1", Method_call_processing_mode::kEvent, Adder());
    skeleton.counters.Update(Counted(0));
    skeleton.values.Update(Counted(7));
    skeleton.values.RegisterSetHandler([](const Value& v) { return eb::com::make_ready_future(v); });
    skeleton.OfferService();

    auto proxy = Connect();
    ASSERT_NE(proxy, nullptr);
    std::mutex mutex;
    std::vector<std::uint32_t> seen;
    proxy->values.set_receive_handler([&] {
        // update takes received samples into the cache, and the loop records each cached count
        // under the lock that seen_now also takes.
        proxy->values.update();
        for (const auto& sample : proxy->values.get_cached_samples()) {
            std::lock_guard<std::mutex> lock(mutex);
            seen.push_back(CountOf(*sample));
        }
        proxy->values.cleanup();
    });
    proxy->values.subscribe(1, 1);
    auto seen_now = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        return seen;
    };
    // The first sample is the value set before subscribing, 7.
    ASSERT_TRUE(WaitUntil([&] { return seen_now().size() == 1; }));
    skeleton.values.Update(Counted(8));
    ASSERT_TRUE(WaitUntil([&] { return seen_now().size() == 2; }));
    EXPECT_EQ(seen_now(), (std::vector<std::uint32_t>{7, 8}));

    // Get answers the last update; Set's result becomes the value and is notified.
    EXPECT_EQ(CountOf(proxy->values.Get().get()), 8U);
    // Set(9) answers 9 because the registered Set handler returns its argument.
    EXPECT_EQ(CountOf(proxy->values.Set(Counted(9)).get()), 9U);
    ASSERT_TRUE(WaitUntil([&] { return seen_now().size() == 3; }));
    EXPECT_EQ(seen_now().back(), 9U);
    EXPECT_EQ(CountOf(proxy->values.Get().get()), 9U);
}

TEST_F(BindingTest, HandlersOfOneEventRunSeriallyOfTwoEventsInParallel) {
    Fake_provider provider("zul::test::Demo", "1");
    provider.offer();
    auto proxy = Connect();
    ASSERT_NE(proxy, nullptr);

    std::atomic<int> inside_values{0};
    std::atomic<int> most_inside_values{0};
    std::atomic<int> values_runs{0};
    Latch release;
    std::atomic<bool> counters_ran{false};
    proxy->values.set_receive_handler([&] {
        // Counts the values handlers running at once; the highest count seen must stay 1.
        const int now = ++inside_values;
        most_inside_values = std::max(most_inside_values.load(), now);
        proxy->values.update();
        release.wait();
        --inside_values;
        ++values_runs;
    });
    proxy->counters.set_receive_handler([&] { counters_ran = true; });
    proxy->values.subscribe(1, 1);
    proxy->counters.subscribe(1, 1);

    provider.set_field(1, Counted(1));
    ASSERT_TRUE(WaitUntil([&] { return inside_values.load() == 1; }));
    // Two more values samples arrive while the first handler is held; with a cache depth of 1,
    // only the newest, 3, remains after an update.
    provider.set_field(1, Counted(2));
    provider.set_field(1, Counted(3));
    // The values handler is blocked; the counters handler still runs.
    provider.set_field(0, Counted(4));
    EXPECT_TRUE(WaitUntil([&] { return counters_ran.load(); }));
    release.open();
    // At least two runs are needed: the held one and at least one for the later samples.
    ASSERT_TRUE(WaitUntil([&] { return values_runs.load() >= 2; }));
    EXPECT_EQ(most_inside_values.load(), 1);
    const auto cached = proxy->values.get_cached_samples();
    ASSERT_EQ(cached.size(), 1U);
    EXPECT_EQ(CountOf(*cached.front()), 3U);
}

TEST_F(BindingTest, BlockedHandlerKeepsTheNewestHundredSamples) {
    Fake_provider provider("zul::test::Demo", "1");
    provider.offer();
    auto proxy = Connect();
    ASSERT_NE(proxy, nullptr);
    Latch release;
    std::atomic<bool> blocked{false};
    std::atomic<bool> done{false};
    std::vector<std::uint32_t> counts;
    std::atomic<int> runs{0};
    proxy->values.set_receive_handler([&] {
        if (++runs == 1) {
            blocked = true;
            release.wait();
            proxy->values.update();
            for (const auto& sample : proxy->values.get_cached_samples()) {
                counts.push_back(CountOf(*sample));
            }
            done = true;
        }
    });
    // While the handler is blocked, only the newest 100 received samples are kept even though the
    // cache allows 200. Sample 0 is still pending because the first run waits before update, so
    // 151 samples queue up: 0 to 150.
    proxy->values.subscribe(200, ara::com::internal::proxy::Cache_update_policy::kNewestN);
    provider.send_event_bytes(1, zul::com_testing::Encode(Counted(0)));
    ASSERT_TRUE(WaitUntil([&] { return blocked.load(); }));
    for (std::uint32_t i = 1; i <= 150; ++i) {
        provider.send_event_bytes(1, zul::com_testing::Encode(Counted(i)));
    }
    release.open();
    ASSERT_TRUE(WaitUntil([&] { return done.load(); }));
    // The newest hundred of 0 to 150 are 51 to 150.
    ASSERT_EQ(counts.size(), 100U);
    EXPECT_EQ(counts.front(), 51U);
    EXPECT_EQ(counts.back(), 150U);
}

// Two events in one receive order: each sample runs its handler once, in the
// order the samples of both were received, though the first handler is held
// while the rest arrive; an event that floods meanwhile keeps its newest
// hundred, and the other event's samples stay.
TEST_F(BindingTest, AReceiveOrderRunsEachSampleInTheOrderReceivedAcrossEvents) {
    Fake_provider provider("zul::test::Demo", "1");
    provider.offer();
    auto proxy = Connect();
    ASSERT_NE(proxy, nullptr);
    // Both events share one receive order, so their handlers run one at a time in arrival order,
    // with the same queue limit that a single event has.
    ac::com::runtime::Receive_order order(ac::com::runtime::Component_singleton::thread_pool(),
                                          ac::com::cpp_binding::proxy::k_max_received_samples);
    proxy->values.notifier().set_receive_order(order);
    proxy->counters.notifier().set_receive_order(order);
    Latch release;
    std::atomic<bool> blocked{false};
    std::mutex mutex;
    std::vector<std::uint32_t> seen;
    auto seen_now = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        return seen;
    };
    // Builds a handler bound to one field; exchange makes sure that only the first run of either
    // event waits at the latch.
    auto handler = [&](auto& field) {
        return [&] {
            field.update();
            for (const auto& sample : field.get_cached_samples()) {
                std::lock_guard<std::mutex> lock(mutex);
                seen.push_back(CountOf(*sample));
            }
            field.cleanup();
            if (!blocked.exchange(true)) {
                release.wait();
            }
        };
    };
    proxy->values.set_receive_handler(handler(proxy->values));
    proxy->counters.set_receive_handler(handler(proxy->counters));
    proxy->values.subscribe(1, 1);
    proxy->counters.subscribe(1, 1);

    provider.send_event_bytes(1, zul::com_testing::Encode(Counted(0)));
    ASSERT_TRUE(WaitUntil([&] { return blocked.load(); }));
    std::vector<std::uint32_t> expected{0};
    // The expected order starts 0, 1003, 1006 and so on up to 1048, then 51, 1051, 52, 53, 1054.
    // Values 1 to 50 fall to the hundred-sample limit, while every counters sample, one after each
    // multiple of 3, is kept.
    for (std::uint32_t i = 1; i <= 150; ++i) {
        provider.send_event_bytes(1, zul::com_testing::Encode(Counted(i)));
        if (i > 50) {
            expected.push_back(i);
        }
        if (i % 3 == 0) {
            provider.send_event_bytes(0, zul::com_testing::Encode(Counted(1000 + i)));
            expected.push_back(1000 + i);
        }
    }
    release.open();
    ASSERT_TRUE(WaitUntil([&] { return seen_now().size() >= expected.size(); }));
    EXPECT_EQ(seen_now(), expected);
}

// A provider sending nothing but malformed samples writes a burst of records
// and then a few a second.
TEST_F(BindingTest, MalformedSampleRunsNoHandlerAndIsTraced) {
    test_support::LogCapture capture;
    Fake_provider provider("zul::test::Demo", "1");
    provider.offer();
    auto proxy = Connect();
    ASSERT_NE(proxy, nullptr);
    std::atomic<int> runs{0};
    proxy->values.set_receive_handler([&] {
        proxy->values.update();
        ++runs;
    });
    proxy->values.subscribe(1, 1);
    const std::vector<demo::Bytes> malformed{
        {0, 0, 0},
        {0, 0, 0, 10, 0, 0, 0, 6, 0x30, 0x02, 0, 0, 0, 1},  // 32-bit member tagged as 64-bit
        {0xFF, 0xFF, 0xFF, 0xFF},
    };
    for (const auto& bytes : malformed) {
        provider.send_event_bytes(1, bytes);
    }
    // 500 more copies of the shortest malformed bytes test the throttling of the trace records.
    constexpr std::size_t k_flood = 500;
    for (std::size_t i = 0; i < k_flood; ++i) {
        provider.send_event_bytes(1, malformed.front());
    }
    // A well-formed value after the flood shows that malformed samples neither run the handler nor
    // hold back later samples.
    provider.set_field(1, Counted(5));
    ASSERT_TRUE(WaitUntil([&] { return runs.load() == 1; }));
    // The short sleep gives any stray extra run time to show up.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(runs.load(), 1);
    const auto cached = proxy->values.get_cached_samples();
    ASSERT_EQ(cached.size(), 1U);
    EXPECT_EQ(CountOf(*cached.front()), 5U);
    EXPECT_TRUE(capture.Contains("Event_deserialize_exception"));
    EXPECT_TRUE(capture.Contains("Invalid source tag wire type"));
    const auto texts = capture.Texts();
    // 503 bad samples must yield fewer than 100 records, which is k_flood divided by 5.
    EXPECT_LT(std::count_if(texts.begin(), texts.end(),
                            [](const std::string& text) {
                                return text.find("Event_deserialize_exception") != std::string::npos;
                            }),
              static_cast<std::ptrdiff_t>(k_flood / 5));
}

TEST_F(BindingTest, MethodCallProcessingModes) {
    std::atomic<int> inside{0};
    std::atomic<int> most_inside{0};
    {
        // 0: nothing runs until asked to process the next call.
        Demo_skeleton skeleton("poll", Method_call_processing_mode::kPoll, Adder());
        MakeOfferable(skeleton);
        skeleton.OfferService();
        auto proxy = Connect("poll");
        ASSERT_NE(proxy, nullptr);
        // In poll mode the call waits until ProcessNextMethodCall runs it; a second
        // ProcessNextMethodCall finds nothing queued and returns false.
        auto sum = proxy->add(2, 3);
        EXPECT_EQ(sum.wait_for(std::chrono::milliseconds(50)), eb::com::future_status::timeout);
        EXPECT_TRUE(skeleton.ProcessNextMethodCall());
        EXPECT_EQ(sum.get(), 5U);
        EXPECT_FALSE(skeleton.ProcessNextMethodCall());
    }
    // kEvent lets both held calls run at once; kEventSingleThread runs one call until the latch
    // opens, and the 30 ms pause checks that the second has not started.
    for (const auto mode : {Method_call_processing_mode::kEvent, Method_call_processing_mode::kEventSingleThread}) {
        inside = 0;
        most_inside = 0;
        Latch local;
        Demo_skeleton skeleton("events", mode, [&](std::uint32_t a, std::uint32_t b) {
            const int now = ++inside;
            most_inside = std::max(most_inside.load(), now);
            local.wait();
            --inside;
            return eb::com::make_ready_future(a + b);
        });
        MakeOfferable(skeleton);
        skeleton.OfferService();
        auto proxy = Connect("events");
        ASSERT_NE(proxy, nullptr);
        auto first = proxy->add(1, 1);
        auto second = proxy->add(2, 2);
        if (mode == Method_call_processing_mode::kEvent) {
            EXPECT_TRUE(WaitUntil([&] { return inside.load() == 2; })) << "calls overlap";
        } else {
            ASSERT_TRUE(WaitUntil([&] { return inside.load() == 1; }));
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            EXPECT_EQ(inside.load(), 1) << "one call at a time";
        }
        // Opening the latch lets the first call finish; in single-thread mode the second one then
        // runs straight through because the latch stays open.
        local.open();
        EXPECT_EQ(first.get(), 2U);
        EXPECT_EQ(second.get(), 4U);
        EXPECT_EQ(most_inside.load(), mode == Method_call_processing_mode::kEvent ? 2 : 1);
    }
}

// Withdrawing waits for a call whose handler runs and refuses every call
// that comes after; a handler that stops its own service does not wait for
// itself.
TEST_F(BindingTest, StopOfferWaitsForRunningCallsAndRefusesLaterOnes) {
    Latch release;
    std::atomic<int> inside{0};
    std::atomic<bool> stopped{false};
    std::atomic<bool> stopped_before_the_handler_ended{false};
    Demo_skeleton skeleton("1", Method_call_processing_mode::kEvent, [&](std::uint32_t a, std::uint32_t b) {
        ++inside;
        release.wait();
        stopped_before_the_handler_ended = stopped.load();
        return eb::com::make_ready_future(a + b);
    });
    MakeOfferable(skeleton);
    skeleton.OfferService();
    Test_client client("zul::test::Demo", "1");
    // The request 0x0000000100000002 packs a=1 and b=2.
    posix::NamedThread caller("caller",
                              [&] { client.call(3, zul::com_testing::Encode(std::uint64_t{0x0000000100000002ULL})); });
    ASSERT_TRUE(WaitUntil([&] { return inside.load() == 1; }));

    // StopOfferService runs on its own thread because it blocks until the held call ends.
    posix::NamedThread stopper("stopper", [&] {
        skeleton.StopOfferService();
        stopped = true;
    });
    // The offer is withdrawn at once, before the wait, so the next call is refused while the first
    // one still runs.
    ASSERT_TRUE(WaitUntil([&] { return !skeleton.impl().is_offered(); }));
    const auto refused = client.call(3, zul::com_testing::Encode(std::uint64_t{0}));
    EXPECT_EQ(refused.kind, ac::com::runtime::Reply::Kind::platform_error);
    // stopped stays false for 200 ms because the stop is still waiting for the held handler.
    EXPECT_FALSE(WaitUntil([&] { return stopped.load(); }, std::chrono::milliseconds(200)))
        << "the stop returned while a call was running";
    release.open();
    stopper.join();
    caller.join();
    // The handler read stopped as false, so the stop returned only after that read.
    EXPECT_FALSE(stopped_before_the_handler_ended.load());
    EXPECT_EQ(inside.load(), 1);

    std::atomic<bool> returned{false};
    // This handler stops its own service; the stop must not wait for the call it runs in, and the
    // caller still gets an ok reply.
    Demo_skeleton self_stopping("2", Method_call_processing_mode::kEvent, [&](std::uint32_t a, std::uint32_t b) {
        self_stopping.StopOfferService();
        returned = true;
        return eb::com::make_ready_future(a + b);
    });
    MakeOfferable(self_stopping);
    self_stopping.OfferService();
    Test_client self_client("zul::test::Demo", "2");
    EXPECT_EQ(self_client.call(3, zul::com_testing::Encode(std::uint64_t{0})).kind, ac::com::runtime::Reply::Kind::ok);
    EXPECT_TRUE(returned.load());
    EXPECT_FALSE(self_stopping.impl().is_offered());
}

// A handler that runs past the limit does not hold the stop: it returns
// with an error trace, and the object's own destructor waits for the call.
TEST_F(BindingTest, StopOfferGivesUpWaitingAfterItsLimit) {
    test_support::LogCapture capture;
    Latch release;
    std::atomic<int> inside{0};
    auto skeleton = std::make_unique<Demo_skeleton>("1", Method_call_processing_mode::kEvent,
                                                    [&](std::uint32_t a, std::uint32_t b) {
                                                        ++inside;
                                                        release.wait();
                                                        return eb::com::make_ready_future(a + b);
                                                    });
    MakeOfferable(*skeleton);
    skeleton->OfferService();
    Test_client client("zul::test::Demo", "1");
    posix::NamedThread caller("caller", [&] { client.call(3, zul::com_testing::Encode(std::uint64_t{0})); });
    ASSERT_TRUE(WaitUntil([&] { return inside.load() == 1; }));

    // With a 20 ms limit and the handler held, the stop returns and traces both a timeout and the
    // stop.
    skeleton->impl().stop_offer_service(std::chrono::milliseconds(20));
    EXPECT_TRUE(capture.Contains("Service_offer_stop_timeout"));
    EXPECT_TRUE(capture.Contains("Service_offer_stopped"));
    release.open();
    // reset runs the destructor, which waits for the held call; the latch is opened first so that
    // this wait can end.
    skeleton.reset();
    caller.join();
}

/// A service whose handler reads a table the derived part owns, as the
/// system's implementations read their members.
class Table_skeleton : public Demo_skeleton {
public:
    // The handler adds a times each of the 256 table entries, all 1, to b, so a=1 and b=2 give
    // 258.
    explicit Table_skeleton(const std::string& instance)
        : Demo_skeleton(instance, Method_call_processing_mode::kEvent,
                        [this](std::uint32_t a, std::uint32_t b) {
                            std::uint32_t sum = b;
                            for (const std::uint32_t entry : *m_table) {
                                sum += entry * a;
                            }
                            return eb::com::make_ready_future(sum);
                        }),
          m_table(std::make_unique<std::vector<std::uint32_t>>(256, 1U)) {}
    // Stopping in the derived destructor lets the wait for running calls happen while m_table
    // still exists, since derived members are destroyed before the base destructor runs.
    ~Table_skeleton() override { StopOfferService(); }
    Table_skeleton(const Table_skeleton&) = delete;
    Table_skeleton& operator=(const Table_skeleton&) = delete;

private:
    std::unique_ptr<std::vector<std::uint32_t>> m_table;
};

// Rounds of calls from two threads while the service is destroyed: no call
// may run on in a part of the object that is gone (checked under ASan).
TEST_F(BindingTest, DestroyingAServiceWhileCallsRunIsSafe) {
    const auto request = zul::com_testing::Encode(std::uint64_t{0x0000000100000002ULL});
    // In each of a thousand rounds, two threads keep calling until the service is destroyed and
    // done is set.
    for (int round = 0; round < 1000; ++round) {
        auto skeleton = std::make_unique<Table_skeleton>("1");
        MakeOfferable(*skeleton);
        skeleton->OfferService();
        std::atomic<bool> done{false};
        std::atomic<int> answered{0};
        auto call = [&] {
            Test_client client("zul::test::Demo", "1");
            while (!done) {
                if (client.call(3, request).kind == ac::com::runtime::Reply::Kind::ok) {
                    ++answered;
                }
            }
        };
        posix::NamedThread first("first", call);
        posix::NamedThread second("second", call);
        // At least one ok reply shows the service is serving before it is destroyed in the middle
        // of calls.
        ASSERT_TRUE(WaitUntil([&] { return answered.load() > 0; })) << "round " << round;
        skeleton.reset();
        // done is set only after reset, so calls keep arriving during destruction.
        done = true;
        first.join();
        second.join();
    }
}

TEST_F(BindingTest, ApplicationErrorsBothWays) {
    Demo_skeleton skeleton("1", Method_call_processing_mode::kEvent, [](std::uint32_t a, std::uint32_t) {
        eb::com::Promise<std::uint32_t> promise;
        // a == 0 raises the interface's Add_failed with detail 0x22; any other a raises an error
        // the interface does not know.
        if (a == 0) {
            promise.set_exception(std::make_exception_ptr(demo::Add_failed(0x22)));
        } else {
            promise.set_exception(std::make_exception_ptr(std::runtime_error("broken")));
        }
        return promise.get_future();
    });
    MakeOfferable(skeleton);
    skeleton.OfferService();

    // Offering side: code and bytes of the error on the wire.
    Test_client client("zul::test::Demo", "1");
    const auto reply = client.call(3, zul::com_testing::Encode(std::uint64_t{0}));
    // Add_failed goes out as application error code 5, with its detail as the single payload byte.
    EXPECT_EQ(reply.kind, ac::com::runtime::Reply::Kind::application_error);
    EXPECT_EQ(reply.return_code, 5);
    EXPECT_EQ(reply.payload, demo::Bytes{0x22});

    // Calling side: the interface's decoder turns it back into the error.
    auto proxy = Connect();
    ASSERT_NE(proxy, nullptr);
    try {
        proxy->add(0, 1).get();
        FAIL() << "no error";
    } catch (const demo::Add_failed& e) {
        EXPECT_EQ(e.detail(), 0x22);
    }
    // runtime_error is not part of the interface, so the proxy reports a Communication_exception.
    EXPECT_THROW(proxy->add(1, 1).get(), ac::com::Communication_exception);
}

TEST_F(BindingTest, BadRepliesFailTheFutureWithAPlatformError) {
    Fake_provider provider("zul::test::Demo", "1");
    provider.offer();
    auto proxy = Connect();
    ASSERT_NE(proxy, nullptr);
    struct Case {
        const char* name;
        ac::com::runtime::Reply reply;
    };
    ac::com::runtime::Reply short_error;
    short_error.kind = ac::com::runtime::Reply::Kind::application_error;
    short_error.return_code = 5;  // the decoder needs one byte of payload
    ac::com::runtime::Reply unknown_code = short_error;
    // Code 9 is not one the interface maps, even though a payload byte is present.
    unknown_code.return_code = 9;
    unknown_code.payload = {1};
    // A reply with two payload bytes, too short for a uint32 result.
    ac::com::runtime::Reply short_value;
    short_value.payload = {0, 0};
    const Case cases[] = {
        {"error payload the decoder throws on", short_error},
        {"error code the interface does not know", unknown_code},
        {"value cut short", short_value},
        {"platform error", ac::com::runtime::Reply::platform_error("E_MALFORMED_MESSAGE")},
    };
    for (const auto& c : cases) {
        // Each case installs its answer before the call; c stays alive for the whole round.
        provider.answer(3, [&](const demo::Bytes&) { return c.reply; });
        auto sum = proxy->add(1, 2);
        // Every bad reply must still complete the future within 5 s rather than leave it pending.
        ASSERT_EQ(sum.wait_for(std::chrono::seconds(5)), eb::com::future_status::ready) << c.name;
        EXPECT_THROW(sum.get(), ac::com::Communication_exception) << c.name;
    }
    provider.withdraw();
    EXPECT_THROW(proxy->add(1, 2).get(), ac::com::Communication_exception) << "not offered";
}

TEST_F(BindingTest, CallFromAReceiveHandlerNeedsNoFreePoolThread) {
    // Every pool thread but the handler's is busy while the handler waits for a reply.
    auto pool = ac::com::runtime::Component_singleton::thread_pool();
    // Latch and counter are shared_ptr so that the posted tasks keep them alive whatever happens
    // to this scope.
    auto release = std::make_shared<Latch>();
    auto parked = std::make_shared<std::atomic<std::size_t>>(0);
    // Parks size minus one tasks, so exactly one pool thread stays free to run the receive
    // handler.
    for (std::size_t i = 1; i < pool->size(); ++i) {
        pool->post([release, parked] {
            ++*parked;
            release->wait();
            --*parked;
        });
    }
    // Unpark opens the latch and waits for the parked tasks on every exit from the test, failed
    // ASSERTs included, so the pool is free again afterwards.
    struct Unpark {
        std::shared_ptr<Latch> latch;
        std::shared_ptr<std::atomic<std::size_t>> count;
        ~Unpark() {
            latch->open();
            WaitUntil([this] { return count->load() == 0; });
        }
    } unpark{release, parked};
    ASSERT_TRUE(WaitUntil([&] { return parked->load() + 1 == pool->size(); }));
    Fake_provider provider("zul::test::Demo", "1");
    provider.answer_with(3, std::uint32_t{42});
    provider.set_field(0, Counted(1));
    provider.offer();
    auto proxy = Connect();
    ASSERT_NE(proxy, nullptr);
    std::atomic<std::uint32_t> result{0};
    // The handler calls add and blocks on get, so the reply must be handled without a second free
    // pool thread.
    proxy->counters.set_receive_handler([&] { result = proxy->add(40, 2).get(); });
    proxy->counters.subscribe(1, 1);
    EXPECT_TRUE(WaitUntil([&] { return result.load() == 42U; }));
    // 40 is 0x28, so add(40, 2) packs to 0x0000002800000002.
    EXPECT_EQ(provider.requests(3).front(), zul::com_testing::Encode(std::uint64_t{0x0000002800000002ULL}));
}

TEST_F(BindingTest, OfferChecksNameWhatIsMissing) {
    struct Case {
        const char* name;
        bool counters;
        bool values;
        bool set_handler;
        std::string error;
    };
    const Case cases[] = {
        {"no update of counters", false, true, true, "Notify enabled but Update not called; Event_id=0"},
        {"no update of values", true, false, true, "Notify enabled but Update not called; Event_id=1"},
        {"no Set handler", true, true, false, "Set handler enabled but not configured"},
    };
    // Each case leaves out one of the three things MakeOfferable does; OfferService throws
    // Illegal_state_exception naming what is missing, and the skeleton stays unoffered.
    for (const auto& c : cases) {
        Demo_skeleton skeleton("checks", Method_call_processing_mode::kEvent, Adder());
        if (c.counters) {
            skeleton.counters.Update({});
        }
        if (c.values) {
            skeleton.values.Update({});
        }
        if (c.set_handler) {
            skeleton.values.RegisterSetHandler([](const Value& v) { return eb::com::make_ready_future(v); });
        }
        try {
            skeleton.OfferService();
            ADD_FAILURE() << c.name << ": offered";
        } catch (const ac::com::Illegal_state_exception& e) {
            EXPECT_EQ(e.what(), c.error) << c.name;
        }
        EXPECT_FALSE(skeleton.impl().is_offered()) << c.name;
    }
}

}  // namespace
