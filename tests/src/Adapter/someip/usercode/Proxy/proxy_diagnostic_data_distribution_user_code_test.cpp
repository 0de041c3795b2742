#include "Adapter/someip/usercode/Proxy/proxy_diagnostic_data_distribution_user_code.h"

#include "com/testing/fake_provider.h"
#include "support/vehicle_service_fixture.h"

#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <vector>

namespace plom {
namespace services {
namespace DiagnosticDataDistribution {
namespace {

namespace ddd = qel::services::diagnosticdatadistribution;
using Bytes = std::vector<std::uint8_t>;
using ReturnType = ddd::datatypes::DT_DiagnosticValuesResultType_diagReturnType;
using test_support::Eventually;

constexpr std::uint16_t kDataValuesHashEvent = 0;
constexpr std::uint16_t kGetDiagnosticDataValues = 1;

/// What the provider answers for one selector (0 software composition, 1 coding data set).
struct Answer {
    Bytes data;
    std::uint32_t return_type{0};
    bool platform_error{false};
};

ac::com::runtime::Reply Reply(const Answer& answer) {
    if (answer.platform_error) {
        return ac::com::runtime::Reply::platform_error("refused");
    }
    ddd::DiagnosticDataDistribution::getDiagnosticDataValues::Output output;
    output.result.diagnosticData = answer.data;
    output.result.diagReturnType = ReturnType{answer.return_type};
    ac::com::runtime::Reply reply;
    reply.payload = zul::com_testing::Encode(output);
    return reply;
}

/// A coding-data-set record: 16 header bytes, `payload`, 4 trailer bytes.
Bytes Record(const Bytes& payload) {
    Bytes record(16 + payload.size() + 4, 0xBB);
    for (std::size_t i = 0; i < 16; ++i) {
        record[i] = 0xAA;
    }
    for (std::size_t i = 0; i < payload.size(); ++i) {
        record[16 + i] = payload[i];
    }
    return record;
}

class CodingDataSetReadTest : public test_support::VehicleServiceTest {
protected:
    void SetUp() override {
        VehicleServiceTest::SetUp();
        SetParameterCallback([this](const Bytes& payload) {
            std::lock_guard<std::mutex> lock(mutex);
            payloads.push_back(payload);
        });
        SetAllDtcsPassedCallback([this] { ++dtcs_passed; });
        SetReplyTimeout(std::chrono::milliseconds(200));
        provider = std::make_unique<zul::com_testing::Fake_provider>(ddd::DiagnosticDataDistribution::interface_name(),
                                                                     "1", transport);
    }
    void TearDown() override {
        adapter.reset();
        SetParameterCallback(nullptr);
        SetAllDtcsPassedCallback(nullptr);
        SetReplyTimeout(kDefaultReplyTimeout);
        VehicleServiceTest::TearDown();
    }

    /// Offers the service answering with these, binds the adapter and waits
    /// for the reads of the notification delivered on subscribing.
    void Notify(const Answer& composition, const Answer& coding) {
        // A fresh service and adapter for each case of a table.
        adapter.reset();
        provider.reset();
        transport = std::make_shared<ac::com::runtime::In_process_transport>();
        ac::com::runtime::Component_singleton::set_transport(transport);
        {
            std::lock_guard<std::mutex> lock(mutex);
            payloads.clear();
        }
        dtcs_passed = 0;
        log.Clear();
        provider = std::make_unique<zul::com_testing::Fake_provider>(ddd::DiagnosticDataDistribution::interface_name(),
                                                                     "1", transport);
        provider->answer(kGetDiagnosticDataValues, [=](const ac::com::runtime::Payload& request) {
            // The selector is the request's first 4 bytes, big-endian.
            return Reply(request.at(3) == 0 ? composition : coding);
        });
        provider->set_field(kDataValuesHashEvent, DataValuesHash(1));
        provider->offer();
        adapter = std::make_unique<DiagnosticDataDistributionServiceProxyImpl>();
        adapter->Init();
        // A read that gets data logs "reading data id:" and then its "Data size = " line.
        ASSERT_TRUE(Eventually([&] {
            return Count("reading data id:29220") + Count("Error reading id: 29220") > 0 &&
                   Count("Data size = ") == Count("reading data id:");
        }));
    }

    std::vector<Bytes> Payloads() {
        std::lock_guard<std::mutex> lock(mutex);
        return payloads;
    }

    std::mutex mutex;
    std::vector<Bytes> payloads;
    std::atomic<int> dtcs_passed{0};
    std::unique_ptr<zul::com_testing::Fake_provider> provider;
    std::unique_ptr<DiagnosticDataDistributionServiceProxyImpl> adapter;
};

TEST_F(CodingDataSetReadTest, SoftwareCompositionBitThreeClearReportsMonitorsPassed) {
    struct Case {
        Bytes data;
        int passed;
        const char* log;
    };
    const Case cases[] = {
        {{0x00, 0x00}, 1, "diagnosticData [ 0 ]"},
        {{0x08, 0x00}, 0, "diagnosticData [ 8 ]"},
        {{0xF7, 0xFF}, 1, "diagnosticData [ 65527 ]"},
        {{0x01}, 0, "Error reading Data: diagnosticData.size() < 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.log);
        Notify({c.data}, {Record({1})});
        EXPECT_EQ(dtcs_passed.load(), c.passed);
        EXPECT_TRUE(log.Contains(c.log));
        EXPECT_EQ(Payloads().size(), 1U);  // the second read runs in any case
    }
}

TEST_F(CodingDataSetReadTest, CodingDataSetPayloadIsTheRecordWithoutHeaderAndTrailer) {
    Bytes seventy_three(73);
    for (std::size_t i = 0; i < seventy_three.size(); ++i) {
        seventy_three[i] = static_cast<std::uint8_t>(i);
    }
    struct Case {
        Bytes record;
        std::vector<Bytes> payloads;
        const char* log;
    };
    const Case cases[] = {
        {Bytes(20, 0x11), {}, "Error reading id: 29220 Data invalid"},
        {Record({0x42}), {{0x42}}, "Data size = 1"},
        {Record(seventy_three), {seventy_three}, "Data size = 73"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.log);
        Notify({{0x08, 0x00}}, {c.record});
        EXPECT_EQ(Payloads(), c.payloads);
        EXPECT_TRUE(log.Contains(c.log));
    }
    EXPECT_EQ(CheckYornDatensatz(Bytes(20)), std::nullopt);
}

// Failed reads are logged at error level; neither stops the other read.
TEST_F(CodingDataSetReadTest, FailedReadsAreLoggedAndTheOtherReadStillRuns) {
    struct Case {
        Answer composition;
        Answer coding;
        const char* log;
        std::size_t payloads;
    };
    const Case cases[] = {
        {{{0x00, 0x00}, 7}, {Record({1})}, "Error reading Data - diagReturnType:7", 1},
        {{{}, 0, true}, {Record({1})}, "Error reading Data: ", 1},
        {{{0x00, 0x00}}, {Record({1}), 3}, "Error reading id: 29220diagReturnType:3", 0},
        {{{0x00, 0x00}}, {{}, 0, true}, "Error reading id: 29220 ", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.log);
        Notify(c.composition, c.coding);
        EXPECT_TRUE(log.Contains(c.log));
        EXPECT_EQ(Payloads().size(), c.payloads);
    }
}

/// Offers the service and answers no call.
class SilentProvider final : public ac::com::runtime::Service_provider {
public:
    void call(std::uint16_t, ac::com::runtime::Payload, ac::com::runtime::Reply_handler reply) override {
        std::lock_guard<std::mutex> lock(mutex);
        unanswered.push_back(std::move(reply));
    }
    void send_initial_value(std::uint16_t, ac::com::runtime::Event_receiver& receiver) override {
        receiver.receive(zul::com_testing::Encode(DataValuesHash(1)));
    }
    std::mutex mutex;
    std::vector<ac::com::runtime::Reply_handler> unanswered;
};

TEST_F(CodingDataSetReadTest, AReadWithoutReplyGivesUpAfterTheLimit) {
    auto silent = std::make_shared<SilentProvider>();
    transport->offer(ddd::DiagnosticDataDistribution::interface_name(), eb::com::runtime::Instance_id("1"), silent);
    adapter = std::make_unique<DiagnosticDataDistributionServiceProxyImpl>();
    const auto start = std::chrono::steady_clock::now();
    adapter->Init();
    ASSERT_TRUE(Eventually([&] { return log.Contains("Error reading id: 29220 no reply within 200 ms"); }));
    EXPECT_TRUE(log.Contains("Error reading Data: no reply within 200 ms"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    adapter.reset();  // returns: nothing waits for the replies any more
    transport->stop_offer(ddd::DiagnosticDataDistribution::interface_name(), eb::com::runtime::Instance_id("1"));
}

TEST_F(CodingDataSetReadTest, ANotificationWithoutSamplesOnlyCounts) {
    dataValuesHashFieldProxyImpl field;
    field.Received({}, nullptr);
    field.Received({std::make_shared<const DataValuesHash>()}, nullptr);
    EXPECT_EQ(Count("dataValuesHashReceived() "), 2U);
    EXPECT_EQ(Count("dataValuesHash changed"), 1U);
    EXPECT_EQ(Count("getDiagnosticDataValues"), 0U);
}

}  // namespace
}  // namespace DiagnosticDataDistribution
}  // namespace services
}  // namespace plom
