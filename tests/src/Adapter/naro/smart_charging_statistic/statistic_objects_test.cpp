/*
 * Exercises the four read-only statistic resources over a loopback HTTP server backed by the real
 * SmartChargingStatisticModel. The fixture empties the model singleton, registers each object type
 * as a ServerResourceReadOnly under "/SmartChargingStatistic", and only then starts the loopback.
 * Elements are added on the queue's worker and announced to the model's observers, and reads of
 * them go over HTTP. Each read is checked at three expansion levels and against the serialized OGM
 * the resource holds. Writes to the reset data are judged by their answer and by a read
 * afterwards.
 */
#include "Adapter/naro/naro_error.h"
#include "Adapter/naro/naro_server_resource.h"
#include "Adapter/naro/smart_charging_statistic/charging_historie_object.h"
#include "Adapter/naro/smart_charging_statistic/power_curve_object.h"
#include "Adapter/naro/smart_charging_statistic/power_plan_object.h"
#include "Adapter/naro/smart_charging_statistic/reset_to_factory_data_object.h"
#include "BasicFunctions/model/observer_callback.h"
#include "BasicFunctions/smart_charging_statistic_model/smart_charging_statistic_model.h"
#include "ara/rest/serialize/json_serializer.h"
#include "platform/naro/http_client.h"
#include "support/log_capture.h"
#include "support/naro_loopback.h"

#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace scs = adapter::naro::smart_charging_statistic;
namespace model = basic_functions::smart_charging_statistic_model;
using Model = model::SmartChargingStatisticModel;
using basic_functions::model::ObserverCallback;

/// The four statistic resources on a loopback server, the real statistic
/// model behind them and the shared queue running.
class StatisticObjectsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test_support::InitTestLogger(); }

    // The model is reset before any resource is added, so elements from an earlier test cannot
    // appear. All four resources are registered before the loopback starts.
    StatisticObjectsTest() {
        Model::Reset();
        loopback = std::make_unique<test_support::NaroLoopback>("/SmartChargingStatistic");
        histories = Add<model::ChargingHistorieElement, scs::ChargingHistorieObject>();
        curves = Add<model::PowerCurveElement, scs::PowerCurveObject>();
        plans = Add<model::PowerPlanElement, scs::PowerPlanObject>();
        resets = Add<model::ResetToFactoryDataElement, scs::ResetToFactoryDataObject>();
        loopback->Start();
    }

    // The server is torn down before the model it reads is emptied.
    ~StatisticObjectsTest() override {
        loopback.reset();
        Model::Reset();
    }

    // E is the model element type and O the object that maps it; both go into
    // ServerResourceReadOnly together with the model type.
    template <typename E, typename O>
    std::shared_ptr<naro::ServerResource> Add() {
        return loopback->AddResource<adapter::naro::ServerResourceReadOnly<E, O, Model>, O>();
    }

    /// A new element of the model, filled by fill on the queue's worker; its id.
    template <typename E>
    std::string AddElement(const std::function<void(E&)>& fill) {
        std::string id;
        // `id` is set inside the worker call and returned afterwards, so the test depends on
        // OnWorker having run the lambda by the time it returns.
        test_support::NaroLoopback::OnWorker([&] {
            auto element = std::make_shared<E>("");
            fill(*element);
            id = element->GetID();
            Model::Instance()->GetResource<E>().Add(element);
            // The element is put in the model's store first and announced as an Add only
            // afterwards.
            Model::Instance()->NotifyObservers<E>(ObserverCallback::Add, id);
        });
        return id;
    }

    naro_test::HttpAnswer Send(const std::string& method, const std::string& target,
                               const std::string& body = std::string()) {
        return loopback->Send(method, target, body);
    }

    /// The text of every read, at expansion levels 0, 1 and 2, when they agree.
    std::string ReadAtEachLevel(const std::string& target) {
        // The unexpanded read is the reference; any expansion level that changed the body fails
        // the check.
        const std::string text = Send("GET", target).body;
        for (const char* expand : {"?$expand=1", "?$expand=2"}) {
            EXPECT_EQ(Send("GET", target + expand).body, text) << target << expand;
        }
        return text;
    }

    // An unknown id gives an empty string, which never equals an expected text.
    static std::string Stored(const naro::ServerResource& resource, const std::string& id) {
        const auto element = resource.FindByUuid(id);
        return element ? ara::rest::serialize::JSONSerializer().Serialize(*element->GetOGM()) : std::string();
    }

    // Opens an object's JSON up to its uri and leaves the closing brace to the caller. For
    // example, Self("PowerPlanObject", "/p", "7") gives
    // {"id":"7","name":"PowerPlanObject","uri":"/p/7".
    static std::string Self(const char* name, const char* path, const std::string& id) {
        return std::string(R"({"id":")") + id + R"(","name":")" + name + R"(","uri":")" + path + "/" + id + "\"";
    }

    std::unique_ptr<test_support::NaroLoopback> loopback;
    std::shared_ptr<naro::ServerResource> histories, curves, plans, resets;
};

TEST_F(StatisticObjectsTest, ChargingHistoryFieldsInTableOrderWithTheirTypes) {
    const std::string full = AddElement<model::ChargingHistorieElement>([](model::ChargingHistorieElement& e) {
        // The setters run in exactly the reverse of the expected key order, so the output order
        // comes from the object and not from the order of setting.
        e.SetStartSoc(20);
        e.SetSelfEnergy(3);
        e.SetEndSoc(80);
        e.SetEndChargingSession("2026-12-14T18:00:00+01:00");
        e.SetCurrency("EUR");
        e.SetChargingType(model::ChargingHistorieElement::ChargingType::dc_charging_active);
        e.SetChargingSessionDuration(172800);
        e.SetChargingProfileName("Home");
        // 4294967295, the largest 32-bit unsigned value, must come back unchanged in the text.
        e.SetChargingHistoryId(4294967295);
        e.SetChargingEnergySum(40);
        // Costs set to 3 are written as 3.0, while the energy fields stay integers.
        e.SetChargingCosts(3);
        e.SetChargingComfortEnergy(1);
        e.SetChargingBatteryEnergy(39);
        e.SetChargingAccountName("Account");
        e.SetBeginnChargingSession("2026-12-14T16:00:00+01:00");
    });
    const char* const path = "/SmartChargingStatistic/chargingHistories";
    const std::string text =
        Self("ChargingHistorieObject", path, full) +
        R"(,"beginnChargingSession":"2026-12-14T16:00:00+01:00","chargingAccountName":"Account",)"
        R"("chargingBatteryEnergy":39,"chargingComfortEnergy":1,"chargingCosts":3.0,"chargingEnergySum":40,)"
        R"("chargingHistoryId":4294967295,"chargingProfileName":"Home","chargingSessionDuration":172800,)"
        R"("chargingType":"dc_charging_active","currency":"EUR","endChargingSession":"2026-12-14T18:00:00+01:00",)"
        R"("endSoc":80,"selfEnergy":3,"startSoc":20})";
    EXPECT_EQ(ReadAtEachLevel(std::string(path) + "/" + full), text);
    EXPECT_EQ(Stored(*histories, full), text);

    // A session still running: no end yet, neither in reads nor in the stored object.
    const std::string open = AddElement<model::ChargingHistorieElement>([](model::ChargingHistorieElement& e) {
        e.SetBeginnChargingSession("2026-12-14T16:00:00Z");
        e.SetChargingCosts(0.25);
    });
    const std::string open_text = Self("ChargingHistorieObject", path, open) +
                                  R"(,"beginnChargingSession":"2026-12-14T16:00:00Z","chargingCosts":0.25})";
    EXPECT_EQ(ReadAtEachLevel(std::string(path) + "/" + open), open_text);
    EXPECT_EQ(Stored(*histories, open), open_text);
}

TEST_F(StatisticObjectsTest, PowerCurveAndPowerPlan) {
    const std::string curve = AddElement<model::PowerCurveElement>([](model::PowerCurveElement& e) {
        e.SetTimestamp("2026-12-14T16:15:00Z");
        e.SetPowerLimitInfrastructure(11000);
        // The energy cost 2 is written as 2.0, like the charging costs.
        e.SetCurrentEnergyCost(2);
        e.SetCurrency("EUR");
        e.SetChargingReason(model::PowerCurveElement::ChargingReason::pv_surplus_charging);
        // A negative power keeps its sign in the text.
        e.SetChargingPower(-50000);
        e.SetChargingHistoryId(7);
    });
    EXPECT_EQ(ReadAtEachLevel("/SmartChargingStatistic/powerCurves/" + curve),
              Self("PowerCurveObject", "/SmartChargingStatistic/powerCurves", curve) +
                  R"(,"chargingHistoryId":7,"chargingPower":-50000,"chargingReason":"pv_surplus_charging",)"
                  R"("currency":"EUR","currentEnergyCost":2.0,"powerLimitInfrastructure":11000,)"
                  R"("timestamp":"2026-12-14T16:15:00Z"})");

    const struct {
        std::vector<std::int64_t> powers;
        std::vector<std::string> times;
        const char* fields;
    } cases[] = {
        {{},
         {"2026-12-14T16:00:00Z"},
         R"(,"chargingHistoryId":7,"plannedPower":[],"timestamp":["2026-12-14T16:00:00Z"]})"},
        // The two lists are written as stored, their lengths not compared.
        {{11000, 7400, 0},
         {"2026-12-14T16:00:00Z", "2026-12-14T17:00:00Z"},
         R"(,"chargingHistoryId":7,"plannedPower":[11000,7400,0],)"
         R"("timestamp":["2026-12-14T16:00:00Z","2026-12-14T17:00:00Z"]})"},
    };
    for (const auto& c : cases) {
        // The case is captured by reference, which holds because the worker has run the lambda by
        // the time AddElement returns.
        const std::string plan = AddElement<model::PowerPlanElement>([&c](model::PowerPlanElement& e) {
            e.SetChargingHistoryId(7);
            e.SetPlannedPower(c.powers);
            e.SetTimestamp(c.times);
        });
        const std::string text = Self("PowerPlanObject", "/SmartChargingStatistic/powerPlans", plan) + c.fields;
        EXPECT_EQ(ReadAtEachLevel("/SmartChargingStatistic/powerPlans/" + plan), text);
        EXPECT_EQ(Stored(*plans, plan), text);
    }
    // Read-only: a write never reaches the mapping.
    EXPECT_EQ(Send("PUT", "/SmartChargingStatistic/powerCurves/" + curve, R"({"chargingPower":1})").body,
              adapter::naro::ErrorMessage(15u << 8));
}

// The test adds no reset element: it takes the id of one the model already holds after Reset. If
// there were several, `id` would end up as the last one visited.
TEST_F(StatisticObjectsTest, ResetToFactoryDataWrites) {
    std::string id;
    test_support::NaroLoopback::OnWorker([&] {
        Model::Instance()->EachElement<model::ResetToFactoryDataElement>([&](const auto& e) { id = e.GetID(); });
    });
    const std::string path = "/SmartChargingStatistic/resetToFactoryDatas/" + id;
    const std::string self = Self("ResetToFactoryDataObject", "/SmartChargingStatistic/resetToFactoryDatas", id);
    // The refusal's error text is built from the code shown and compared whole.
    const std::string refused = adapter::naro::ErrorMessage((2u << 24) | (5u << 16) | (7u << 8) | 1u);
    const struct {
        const char* body;
        std::string answer;  // empty: accepted
        const char* value;   // read afterwards
    } cases[] = {
        {R"({"resetToFactoryData":"notOrigin"})", "", "notOrigin"},
        {R"({"resetToFactoryData":"NotOrigin"})", refused, "notOrigin"},
        {R"({"resetToFactoryData":true})", refused, "notOrigin"},
        {R"({"resetToFactoryData":"origin"})", "", "origin"},
    };
    for (const auto& c : cases) {
        const auto answer = Send("PUT", path, c.body);
        test_support::ExpectAnswer(answer, c.answer, c.body);
        EXPECT_EQ(ReadAtEachLevel(path), self + R"(,"resetToFactoryData":")" + c.value + "\"}") << c.body;
    }
    // The refusal text names the resource field that was refused.
    EXPECT_NE(refused.find("resource=(resetToFactoryData)"), std::string::npos) << refused;
}

}  // namespace
