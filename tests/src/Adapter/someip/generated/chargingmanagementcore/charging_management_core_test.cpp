/*
 * Checks the serialization of the charging-management-core datatypes and the behaviour of its
 * proxy. The datatype tests compare tag tables and show that members are written in tag-table
 * order rather than by ascending data id. They also show that a decoder given the other order
 * drops a member, and they pin the exact bytes of a valueControls record. The proxy tests deliver
 * a field from a fake provider over an in-process transport, and check the indices under which
 * each field is read and written.
 */
#include "Adapter/someip/generated/chargingmanagementcore/charging_management_core_proxy.h"
#include "com/runtime/component_singleton.h"
#include "com/testing/fake_provider.h"
#include "support/proxy_field_check.h"
#include "support/wire_bytes.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

namespace ser = ac::com::someip::serialization;
namespace cmc = qel::services::chargingmanagementcore;
using namespace cmc::datatypes;
using Bytes = std::vector<std::uint8_t>;
using zul::wire::Tags;

// Tags turns a struct's tag table into bytes so the whole table is compared at once.
TEST(ChargingManagementCoreDatatypes, TagTablesAsListed) {
    EXPECT_EQ(Tags(DT_chargingProcessInformation_struct::get_tlv_tags()),
              (Bytes{0x20, 0x00, 0x20, 0x01, 0x70, 0x02, 0x70, 0x03, 0x20, 0x04, 0x70, 0x05, 0x20, 0x06, 0x20, 0x07,
                     0x20, 0x08, 0x70, 0x09, 0x70, 0x0A, 0x70, 0x0B, 0x70, 0x0F, 0x20, 0x0C, 0x70, 0x0D, 0x70, 0x0E}));
    EXPECT_EQ(Tags(DT_chargingPlugs_struct::get_tlv_tags()),
              (Bytes{0x20, 0x00, 0x70, 0x01, 0x70, 0x02, 0x20, 0x03, 0x20, 0x04, 0x20, 0x05}));
    // Built once: every call gives the same table.
    EXPECT_EQ(DT_views_struct::get_tlv_tags().first, DT_views_struct::get_tlv_tags().first);
}

TEST(ChargingManagementCoreDatatypes, DataId15InTheThirteenthMember) {
    // Only value15, chargingScenario and value13 are set; the absent members are not written,
    // which is why value15's tag can sit directly after the array and record lengths.
    DT_chargingProcessInformation_struct record;
    valueIndicationsReference reference;
    reference.value0 = 15;
    record.value15 = reference;
    record.chargingScenario = DT_ChargingManagementCore_chargingProcessInformation_chargingScenario{3};
    // An empty reference still counts as present, so value13 is written and comes back with a
    // value.
    record.value13 = valueIndicationsReference{};
    const Bytes table_order = ser::encode_field_value(std::vector<DT_chargingProcessInformation_struct>{record});
    // Bytes 0 to 7 hold the array length and the record length, so bytes 8 and 9 are the first
    // written member's tag.
    ASSERT_EQ(table_order[8], 0x70);
    ASSERT_EQ(table_order[9], 0x0F);  // written with id 15 in table order
    EXPECT_EQ(ser::decode_field_value<DT_chargingProcessInformation_struct>(table_order.data(), table_order.size()),
              std::vector<DT_chargingProcessInformation_struct>{record});

    // The same members in ascending data id order: id 15 is lost.
    const std::size_t reference_size = 2 + 4 + 26;
    // Keeps both lengths as they are: moving value15 to the end leaves the total size unchanged,
    // so the lengths still match the bytes.
    Bytes ascending(table_order.begin(), table_order.begin() + 8);
    const auto value15 = table_order.begin() + 8;
    // Everything after value15 goes first, then value15's 32 bytes (2 of tag, 4 of length, 26 of
    // data) are appended at the end.
    ascending.insert(ascending.end(), value15 + reference_size, table_order.end());
    ascending.insert(ascending.end(), value15, value15 + reference_size);
    const auto decoded =
        ser::decode_field_value<DT_chargingProcessInformation_struct>(ascending.data(), ascending.size());
    ASSERT_EQ(decoded.size(), 1U);
    // The decoder keeps chargingScenario and value13, but it does not take value15 once value15
    // comes after them.
    EXPECT_FALSE(decoded[0].value15.has_value());
    EXPECT_EQ(decoded[0].chargingScenario, record.chargingScenario);
    EXPECT_TRUE(decoded[0].value13.has_value());
}

TEST(ChargingManagementCoreDatatypes, ValueControlsWrittenInTableOrder) {
    DT_valueControls_struct record;
    Uuid uuid{};
    uuid.fill(0x11);
    record.value0 = uuid;
    record.value1 = 1U;
    record.value2 = 2U;
    record.value3 = 3U;
    record.unitPercent = DT_ChargingManagementCore_valueControls_unitPercent{4};
    record.unitDistance = DT_ChargingManagementCore_valueControls_unitDistance{5};
    record.unitTime = DT_ChargingManagementCore_valueControls_unitTime{6};
    record.value7 = 7U;
    record.restrictionReason = DT_ChargingManagementCore_valueControls_restrictionReason{8};
    record.type = DT_ChargingManagementCore_valueControls_type{9};
    record.specialState = DT_ChargingManagementCore_valueControls_specialState{10};
    // An empty vector is present, not absent: it is written as a tag with a zero length and
    // decodes back as an empty vector.
    record.specialStateConfiguration = std::vector<DT_ChargingManagementCore_valueControls_specialStateConfiguration>{};
    // Expected body: the Uuid as a tag, a four-byte length of 16 and its 16 bytes. Then come
    // members 1 to 10, each as a tag whose second byte is the id, followed by a four-byte value
    // equal to that id. Last come the empty list's tag and a zero length.
    Bytes body{0x70, 0x00, 0, 0, 0, 16};
    body.insert(body.end(), 16, 0x11);
    for (std::uint8_t id = 1; id <= 10; ++id) {
        body.insert(body.end(), {0x20, id, 0, 0, 0, id});
    }
    body.insert(body.end(), {0x70, 0x0B, 0, 0, 0, 0});
    const auto size = static_cast<std::uint8_t>(body.size());
    // The first word counts the record length word plus the body: 6 + 16 + 10 × 6 + 6 = 88 body
    // bytes, so the words are 92 and then 88.
    Bytes expected{0, 0, 0, static_cast<std::uint8_t>(size + 4), 0, 0, 0, size};
    std::copy(body.begin(), body.end(), std::back_inserter(expected));
    const auto bytes = ser::encode_field_value(std::vector<DT_valueControls_struct>{record});
    EXPECT_EQ(bytes, expected);
    const auto decoded = ser::decode_field_value<DT_valueControls_struct>(bytes.data(), bytes.size());
    ASSERT_TRUE(decoded[0].specialStateConfiguration.has_value());
    EXPECT_TRUE(decoded[0].specialStateConfiguration->empty());
}

TEST(ChargingManagementCoreProxy, PlugStateArrivesThroughTheTransport) {
    // The proxy and the provider in this test meet on one in-process transport, which is set
    // before either of them exists.
    ac::com::runtime::Component_singleton::set_transport(std::make_shared<ac::com::runtime::In_process_transport>());
    zul::com_testing::Fake_provider provider(cmc::ChargingManagementCore::interface_name(), "7");
    DT_chargingPlugs_struct plug;
    plug.plugConnectionState = DT_ChargingManagementCore_chargingPlugs_plugConnectionState{1};
    // Field index 0 carries the value that the proxy's chargingPlugs receives below: one plug
    // whose connection state is 1.
    provider.set_field(0, std::vector<DT_chargingPlugs_struct>{plug});
    provider.offer();

    std::mutex mutex;
    std::unique_ptr<cmc::proxy::ChargingManagementCoreProxy> proxy;
    // Starts at a value that is neither 0 (state absent) nor 1, so the wait below cannot end
    // before a sample arrives.
    std::atomic<std::uint32_t> state{0xFFFFFFFFU};
    using Proxy_impl = ac::com::cpp_binding::proxy::Proxy_impl<cmc::ChargingManagementCore>;
    auto search = Proxy_impl::start_find_service(
        [&](std::vector<Proxy_impl::Handle_type> handles) {
            std::lock_guard<std::mutex> lock(mutex);
            // The find handler may be called again; only the first non-empty result builds a
            // proxy.
            if (handles.empty() || proxy) {
                return;
            }
            proxy = std::make_unique<cmc::proxy::ChargingManagementCoreProxy>(handles.front());
            auto* p = proxy.get();
            // Each notification pulls new samples into the cache, reads the first plug of the
            // first sample, and then releases the cache with cleanup.
            p->chargingPlugs.set_receive_handler([&state, p] {
                p->chargingPlugs.update();
                const auto samples = p->chargingPlugs.get_cached_samples();
                if (!samples.empty() && !samples.front()->empty()) {
                    const auto& first = samples.front()->front();
                    state = first.plugConnectionState.has_value()
                                ? static_cast<std::uint32_t>(*first.plugConnectionState)
                                : 0U;
                }
                p->chargingPlugs.cleanup();
            });
            p->chargingPlugs.subscribe(1, 1);
        },
        "*");
    // Polls up to 5000 times at 1 ms, about five seconds, for the state to reach 1.
    for (int i = 0; i < 5000 && state.load() != 1U; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(state.load(), 1U);
    // Locked so that the proxy is not destroyed while the find handler may still be using it.
    std::lock_guard<std::mutex> lock(mutex);
    proxy.reset();
}

// Each field is checked through the fake provider against its own indices. The two numbers need
// not be equal, as 11 and 15 for valueIndications show, and writable fields take a third number.
TEST(ChargingManagementCoreProxy, FieldsUseTheirIndices) {
    zul::wire::Provided_service<cmc::ChargingManagementCore> service;
    cmc::proxy::ChargingManagementCoreProxy proxy(service.handle);
    DT_oruUpdateApprovals_struct approval;
    approval.value1 = true;
    zul::wire::Expect_readable_field(service.provider, proxy.oruUpdateApprovals, 6, 6,
                                     std::vector<DT_oruUpdateApprovals_struct>{approval});
    DT_valueIndications_struct indication;
    indication.value4 = std::string("42 %");
    zul::wire::Expect_readable_field(service.provider, proxy.valueIndications, 11, 15,
                                     std::vector<DT_valueIndications_struct>{indication});
    DT_pastErrorInformation_struct error;
    error.value3 = false;
    zul::wire::Expect_writable_field(service.provider, proxy.pastErrorInformation, 7, 7, 8,
                                     std::vector<DT_pastErrorInformation_struct>{error});
    DT_views_struct view;
    view.visibility = DT_ChargingManagementCore_views_visibility{2};
    zul::wire::Expect_writable_field(service.provider, proxy.views, 12, 16, 17, std::vector<DT_views_struct>{view});
}

}  // namespace
