/*
 * Checks the generic proxy adapter behind the ChargingManagementCore proxy against fake providers:
 * which offered instance it binds, what happens on withdrawal and re-offer, which fields reach
 * handlers, when the init hook runs relative to the first delivery, how long a running handler
 * keeps its proxy, and how a failed subscription is retried. Start builds the adapter and passes
 * Init a hook that installs Seen's plug handler. Seen records each delivered plug state under a
 * mutex, so the test thread can poll it while deliveries arrive on other threads. Offered sets the
 * field before offering, so the adapter receives a current value as soon as it subscribes.
 * FailingSubscriptions wraps the in-process transport so that the first subscriptions throw.
 */
#include "Adapter/someip/generated/Proxy/service_proxy_adapter.h"

#include "Adapter/someip/generated/Proxy/proxy_charging_management_core_impl.h"
#include "com/testing/fake_provider.h"
#include "support/vehicle_service_fixture.h"

#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace plom {
namespace services {
namespace {

namespace cmc = qel::services::chargingmanagementcore;
using ChargingManagementCore::ChargingManagementCoreServiceProxyImpl;
using ChargingManagementCore::Proxy;
using cmc::datatypes::DT_chargingPlugs_struct;
using cmc::datatypes::DT_views_struct;
using Pimpl = ChargingManagementCore::ChargingManagementCoreServiceProxy_Pimpl;
using test_support::Eventually;

// Event ids under which the fake provider stores field values and counts subscriptions.
constexpr std::uint16_t kChargingPlugsEvent = 0;
constexpr std::uint16_t kResetToFactoryDataEvent = 8;
constexpr std::uint16_t kViewsEvent = 12;
// Handler slot indexes computed at compile time from member pointers, so SetHandler<kPlugs> is
// tied to the chargingPlugs field.
constexpr std::size_t kPlugs = Pimpl::IndexOf<&Proxy::chargingPlugs>();
constexpr std::size_t kViews = Pimpl::IndexOf<&Proxy::views>();

// Returns a one-element list because the handler reads only front(); for example, Plugs(2) makes
// Seen record 2.
std::vector<DT_chargingPlugs_struct> Plugs(std::uint32_t state) {
    DT_chargingPlugs_struct entry;
    entry.plugConnectionState = cmc::datatypes::DT_ChargingManagementCore_chargingPlugs_plugConnectionState{state};
    return {entry};
}

/// Values seen by a handler, in order.
class Seen {
public:
    // Add and Values lock the same mutex because handlers run off the test thread while the test
    // polls.
    void Add(std::uint32_t value) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_values.push_back(value);
    }
    // Returns a copy, so callers compare values without holding the lock.
    std::vector<std::uint32_t> Values() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_values;
    }
    // Captures `this`; `seen` is declared before `adapter` in the fixture, so the adapter is
    // destroyed first and no handler outlives Seen.
    std::function<void(const std::vector<DT_chargingPlugs_struct>&)> Handler() {
        return [this](const std::vector<DT_chargingPlugs_struct>& value) {
            // Relies on a non-empty list; the empty-value test shows that empty lists are not
            // passed to handlers.
            Add(static_cast<std::uint32_t>(value.front().plugConnectionState.value()));
        };
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::uint32_t> m_values;
};

class ServiceProxyAdapterTest : public test_support::VehicleServiceTest {
protected:
    std::unique_ptr<zul::com_testing::Fake_provider> Provider(const char* instance) {
        return std::make_unique<zul::com_testing::Fake_provider>(cmc::ChargingManagementCore::interface_name(),
                                                                 instance, transport);
    }
    /// A provider offering the plug state `state`.
    std::unique_ptr<zul::com_testing::Fake_provider> Offered(const char* instance, std::uint32_t state) {
        auto provider = Provider(instance);
        // The field is set before the offer, so the value already exists when the adapter
        // subscribes.
        provider->set_field(kChargingPlugsEvent, Plugs(state));
        provider->offer();
        return provider;
    }
    /// Starts the adapter; its hook installs `seen`'s plug handler after `delay`.
    void Start(std::chrono::milliseconds delay = std::chrono::milliseconds(0)) {
        adapter = std::make_unique<Pimpl>("ChargingManagementCoreServiceProxyImpl", "ChargingManagementCore", this);
        adapter->Init([this, delay] {
            // The delay stands in for a slow hook; HandlersAreInPlaceBeforeTheFirstDelivery uses
            // 100 ms.
            std::this_thread::sleep_for(delay);
            adapter->SetHandler<kPlugs>(seen.Handler());
        });
    }

    Seen seen;
    std::unique_ptr<Pimpl> adapter;
};

TEST_F(ServiceProxyAdapterTest, BindsTheFirstInstanceAndStaysWithItWhileAnyIsOffered) {
    auto first = Offered("1", 1);
    auto second = Offered("2", 2);
    Start();
    // Only instance 1's state may arrive, even though instance 2 is also offered.
    ASSERT_TRUE(Eventually([&] { return seen.Values().size() == 1; }));
    EXPECT_EQ(seen.Values().front(), 1U);
    EXPECT_TRUE(log.Contains("Instance 1 is available"));
    EXPECT_TRUE(log.Contains("Instance 2 is available"));
    EXPECT_TRUE(log.Contains("ZUL__OBRA1_Sys_Rudureve_01 subscribes to Service_ChargingManagementCore"));

    // The list no longer holds the bound instance but is not empty: nothing changes.
    first->withdraw();
    // Waits until the availability callback has run again after the withdrawal, so the checks
    // below see how the adapter handled the shorter list.
    ASSERT_TRUE(Eventually([&] { return Count("Callback triggered !") >= 2; }));
    second->set_field(kChargingPlugsEvent, Plugs(0));
    // The pause gives a value from the unbound instance 2 time to arrive if it were delivered; it
    // must not be.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(adapter->IsBound());
    EXPECT_EQ(seen.Values(), std::vector<std::uint32_t>{1});
    // A single subscribe line shows the adapter did not rebind to instance 2.
    EXPECT_EQ(Count("subscribes to Service_"), 1U);
}

TEST_F(ServiceProxyAdapterTest, WithdrawDropsTheProxyAndAReOfferDeliversTheCurrentValue) {
    auto provider = Offered("1", 1);
    Start();
    ASSERT_TRUE(Eventually([&] { return seen.Values().size() == 1; }));

    provider->withdraw();
    ASSERT_TRUE(Eventually([&] { return !adapter->IsBound(); }));
    // A value set while the adapter is unbound must not reach the handler.
    provider->set_field(kChargingPlugsEvent, Plugs(0));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(seen.Values().size(), 1U);

    // On the re-offer the adapter subscribes again and receives the current value 0, which was set
    // while it was unbound, and logs a second subscribe line.
    provider->offer();
    ASSERT_TRUE(Eventually([&] { return seen.Values().size() == 2; }));
    EXPECT_EQ(seen.Values().back(), 0U);
    EXPECT_EQ(Count("subscribes to Service_ChargingManagementCore"), 2U);
}

TEST_F(ServiceProxyAdapterTest, ResetToFactoryDataIsNeverReceivedAndEmptyValuesNeverPassed) {
    auto provider = Provider("1");
    provider->offer();
    std::atomic<int> calls{0};
    // The concrete impl is used here; its Init takes no hook.
    ChargingManagementCoreServiceProxyImpl core;
    core.SetRecivedchargingPlugsHandler([&](const std::vector<DT_chargingPlugs_struct>&) { ++calls; });
    core.SetRecivedviewsHandler([&](const std::vector<DT_views_struct>&) { ++calls; });
    // Init's own hook replaces the plug handler; the views handler stays.
    core.Init();
    ASSERT_TRUE(Eventually([&] { return core.IsBound(); }));
    // Bound once every handled field is subscribed.
    EXPECT_EQ(provider->subscriptions(kResetToFactoryDataEvent), 0U);
    EXPECT_EQ(provider->subscriptions(kViewsEvent), 1U);
    provider->set_field(kResetToFactoryDataEvent, std::vector<cmc::datatypes::DT_resetToFactoryData_struct>(1));
    // An empty views list must not reach the handler, so `calls` stays 0 until a one-element list
    // is sent.
    provider->set_field(kViewsEvent, std::vector<DT_views_struct>{});
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(calls.load(), 0);
    provider->set_field(kViewsEvent, std::vector<DT_views_struct>(1));
    EXPECT_TRUE(Eventually([&] { return calls.load() == 1; }));
}

// The user hook runs before the search starts: a value delivered at once on
// subscribing finds its handler in place, however late the hook sets it.
TEST_F(ServiceProxyAdapterTest, HandlersAreInPlaceBeforeTheFirstDelivery) {
    auto provider = Offered("1", 1);
    // The hook sleeps 100 ms before installing the handler; value 1 is still seen, because the
    // search starts only after the hook returns.
    Start(std::chrono::milliseconds(100));
    EXPECT_TRUE(Eventually([&] { return seen.Values().size() == 1; }));
}

// A handler still running when the service goes keeps its proxy: the proxy
// is dropped only after the handler has returned.
TEST_F(ServiceProxyAdapterTest, ARunningHandlerOutlivesTheWithdrawal) {
    auto provider = Provider("1");
    provider->offer();
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool release = false;
    std::atomic<int> finished{0};
    adapter = std::make_unique<Pimpl>("ChargingManagementCoreServiceProxyImpl", "ChargingManagementCore", this);
    adapter->Init([&] {
        // The handler reports that it has entered, then blocks until the test sets `release`.
        adapter->SetHandler<kViews>([&](const std::vector<DT_views_struct>&) {
            std::unique_lock<std::mutex> lock(mutex);
            entered = true;
            changed.notify_all();
            changed.wait(lock, [&] { return release; });
            ++finished;
        });
    });
    ASSERT_TRUE(Eventually([&] { return adapter->IsBound(); }));
    provider->set_field(kViewsEvent, std::vector<DT_views_struct>(1));
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The wait is bounded at five seconds, so a missing delivery fails the test instead of
        // hanging it.
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(5), [&] { return entered; }));
    }
    // Withdraws while the handler is still blocked inside its call.
    provider->withdraw();
    ASSERT_TRUE(Eventually([&] { return Count("Callback triggered !") >= 2; }));
    // The pause gives the adapter time to drop its proxy early, if it did, before the handler is
    // released.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    {
        std::lock_guard<std::mutex> lock(mutex);
        release = true;
        changed.notify_all();
    }
    // Unbound only together with one finished call: the proxy went away after the handler
    // returned.
    EXPECT_TRUE(Eventually([&] { return finished.load() == 1 && !adapter->IsBound(); }));
    // The new binding delivers the value again; the handler's locals must outlive it.
    provider->offer();
    EXPECT_TRUE(Eventually([&] { return finished.load() == 2; }));
    // The adapter is a fixture member and would otherwise outlive these locals, which the handler
    // captures by reference; resetting it here destroys it first.
    adapter.reset();
}

/// Moves everything through an in-process transport; the first `failures`
/// subscriptions throw.
class FailingSubscriptions final : public ac::com::runtime::Transport {
public:
    using Instance_id = ac::com::runtime::Instance_id;
    // Atomic because subscribe may be called from transport threads, not only from the test
    // thread.
    explicit FailingSubscriptions(int failures) : m_failures(failures) {}
    // Every operation except subscribe forwards unchanged to the inner in-process transport.
    void offer(const std::string& s, const Instance_id& i,
               std::shared_ptr<ac::com::runtime::Service_provider> p) override {
        m_inner.offer(s, i, std::move(p));
    }
    void stop_offer(const std::string& s, const Instance_id& i) override { m_inner.stop_offer(s, i); }
    std::vector<Instance_id> offered_instances(const std::string& s, const Instance_id& i) override {
        return m_inner.offered_instances(s, i);
    }
    std::uint64_t start_find(const std::string& s, std::function<void()> c) override {
        return m_inner.start_find(s, std::move(c));
    }
    void stop_find(std::uint64_t search) override { m_inner.stop_find(search); }
    std::uint64_t subscribe(const std::string& s, const Instance_id& i, std::uint16_t e,
                            std::shared_ptr<ac::com::runtime::Event_receiver> r) override {
        // Post-decrement: with a count of 1 the first call sees 1 and throws, and every later call
        // sees 0 or less and passes through.
        if (m_failures-- > 0) {
            throw std::runtime_error("no subscription");
        }
        return m_inner.subscribe(s, i, e, std::move(r));
    }
    void unsubscribe(std::uint64_t subscription) override { m_inner.unsubscribe(subscription); }
    void notify(const std::string& s, const Instance_id& i, std::uint16_t e,
                const ac::com::runtime::Payload& sample) override {
        m_inner.notify(s, i, e, sample);
    }
    void call(const std::string& s, const Instance_id& i, std::uint16_t m, ac::com::runtime::Payload request,
              ac::com::runtime::Reply_handler reply) override {
        m_inner.call(s, i, m, std::move(request), std::move(reply));
    }

private:
    std::atomic<int> m_failures;
    ac::com::runtime::In_process_transport m_inner;
};

TEST_F(ServiceProxyAdapterTest, AFailedBindingIsLoggedDroppedAndTriedAgainOnTheNextOffer) {
    // The transport is replaced before any provider or adapter is created, so both use the failing
    // one.
    transport = std::make_shared<FailingSubscriptions>(1);
    ac::com::runtime::Component_singleton::set_transport(transport);
    auto provider = Offered("1", 1);
    Start();
    // The first subscription throws; the adapter logs the failure and stays unbound.
    ASSERT_TRUE(Eventually([&] { return log.Contains("binding to Service_ChargingManagementCore failed"); }));
    EXPECT_FALSE(adapter->IsBound());

    // Withdrawing and offering again triggers a new binding attempt; this time the subscription
    // succeeds and state 1 is delivered.
    provider->withdraw();
    provider->offer();
    ASSERT_TRUE(Eventually([&] { return seen.Values().size() == 1; }));
    EXPECT_TRUE(Eventually([&] { return adapter->IsBound(); }));
}

}  // namespace
}  // namespace services
}  // namespace plom
