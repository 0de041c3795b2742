#include "src/Adapter/naro/charging_management_extended/cme_loopback.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using cme_loopback::Error;
using cme_loopback::Model;
using cme_loopback::SameJson;
namespace model = cme_loopback::model;
using Profile = model::ChargingProfileElement;
using Switch = model::SwitchControlElement;
using Control = model::ValueControlElement;
using Indication = model::ValueIndicationElement;

const char* const kSwitches = "/ChargingManagementExtended/switchControls/";
const char* const kValues = "/ChargingManagementExtended/valueControls/";
const char* const kIndications = "/ChargingManagementExtended/valueIndications/";

class ControlObjectsTest : public cme_loopback::CmeLoopback {
protected:
    /// A profile's control element, chosen by getter.
    template <typename T>
    std::shared_ptr<T> ProfileControl(std::shared_ptr<T> (Profile::*get)() const) {
        const std::string id = Create("/ChargingManagementExtended/chargingProfiles", R"({"customName":"Home"})");
        std::shared_ptr<T> control;
        OnWorker([&] { control = (*Model::Instance()->Get<Profile>(id).*get)(); });
        return control;
    }

    static std::string Self(const char* path, const char* name, const std::string& id) {
        return std::string(R"({"id":")") + id + R"(","name":")" + name + R"(","uri":")" + path + id + "\"";
    }

    void ExpectReadAtEachLevel(const std::string& target, const std::string& text) {
        for (const char* expand : {"", "?$expand=1", "?$expand=2"}) {
            EXPECT_EQ(Read(target + expand), text) << target << expand;
        }
    }
};

TEST_F(ControlObjectsTest, SwitchControlReadAndWrite) {
    const auto control = ProfileControl(&Profile::GetAutounlockAcElement);
    const std::string id = control->GetID();
    const std::string path = kSwitches + id;
    const std::string self = Self(kSwitches, "SwitchControlObject", id);
    ExpectReadAtEachLevel(path, self + R"(,"switchValueConfiguration":["off","onPermanent","onOnce"]})");

    const struct {
        const char* body;
        std::string answer;  // empty: accepted
    } cases[] = {
        {R"({"switchValue":"max"})", Error(2, 7, 7, 2)},
        {R"({"switchValue":"OnOnce"})", Error(2, 7, 7, 2)},
        {R"({"switchValue":3})", Error(2, 7, 7, 2)},
        {R"({"switchValue":"onOnce"})", ""},
    };
    for (const auto& c : cases) {
        const auto answer = Send("PUT", path, c.body);
        test_support::ExpectAnswer(answer, c.answer, c.body);
    }
    const std::string written =
        self + R"(,"switchValue":"onOnce","switchValueConfiguration":["off","onPermanent","onOnce"]})";
    ExpectReadAtEachLevel(path, written);
    EXPECT_TRUE(SameJson(Stored(*switches, id), written)) << Stored(*switches, id);

    // A set but empty list allows every value and renders as an empty array.
    OnWorker([&] { control->SetSwitchValueConfiguration(std::vector<std::string>{}); });
    for (const char* value : {"reduced", "max", "off", "onPermanent", "onOnce", "timerSkipped", "timerActive"}) {
        EXPECT_EQ(Send("PUT", path, std::string(R"({"switchValue":")") + value + "\"}").status, 200u) << value;
    }
    ExpectReadAtEachLevel(path, self + R"(,"switchValue":"timerActive","switchValueConfiguration":[]})");
}

TEST_F(ControlObjectsTest, ValueControlReadAndWrite) {
    const auto control = ProfileControl(&Profile::GetMinSocElement);
    const std::string id = control->GetID();
    const std::string path = kValues + id;
    const std::string self = Self(kValues, "ValueControlObject", id);
    ExpectReadAtEachLevel(path, self + "}");
    OnWorker([&] {
        control->SetMinValue(0);
        control->SetMaxValue(1000);
        control->SetUnitDistance(Control::UnitDistance::miles);
    });

    const struct {
        const char* body;
        std::string answer;  // empty: accepted
        long value;          // currentValue afterwards
    } cases[] = {
        {R"({"currentValue":0})", "", 0},
        {R"({"currentValue":1000})", "", 1000},
        {R"({"currentValue":-1})", Error(2, 8, 7, 1), 1000},
        {R"({"currentValue":3001})", Error(2, 8, 7, 1), 1000},
        // Passes the setter, refused by the range of the control.
        {R"({"currentValue":2000})", Error(2, 8, 7, 1), 1000},
        {R"({"currentValue":"20"})", Error(2, 8, 7, 1), 1000},
        {R"({"currentValue":20.0})", Error(2, 8, 7, 1), 1000},
        {R"({"currentValue":20})", "", 20},
    };
    for (const auto& c : cases) {
        const auto answer = Send("PUT", path, c.body);
        test_support::ExpectAnswer(answer, c.answer, c.body);
        long value = -100;
        OnWorker([&] { value = control->GetCurrentValue(); });
        EXPECT_EQ(value, c.value) << c.body;
    }
    // minValue 0 is written; the unset resolution and restrictionReason are not.
    const std::string written = self + R"(,"currentValue":20,"maxValue":1000,"minValue":0,"unitDistance":"miles"})";
    ExpectReadAtEachLevel(path, written);
    EXPECT_TRUE(SameJson(Stored(*values, id), written)) << Stored(*values, id);
}

TEST_F(ControlObjectsTest, ValueIndicationReadsEveryPropertyAndRefusesWrites) {
    std::shared_ptr<Indication> indication;
    OnWorker([&] {
        indication = Model::Instance()->GetNextChargingTimers()->GetEstimatedFinishTimeDateElement();
        indication->SetCurrentValue(5);
        indication->SetDateTimeValue("2026-12-15T07:00:00+01:00");
        indication->SetMaxValue(3000);
        indication->SetMinValue(0);
        indication->SetResolution(1);
        indication->SetRestrictionReason(Indication::RestrictionReason::calculating);
    });
    const std::string path = kIndications + indication->GetID();
    ExpectReadAtEachLevel(path, Self(kIndications, "ValueIndicationObject", indication->GetID()) +
                                    R"(,"currentValue":5,"dateTimeValue":"2026-12-15T07:00:00+01:00","maxValue":3000,)"
                                    R"("minValue":0,"resolution":1,"restrictionReason":"calculating"})");
    EXPECT_EQ(Send("PUT", path, R"({"currentValue":1})").body, Error(0, 0, 15, 0));
}

TEST_F(ControlObjectsTest, FieldsTheSystemSetsAreNeverRemoved) {
    const std::string timer = Create("/ChargingManagementExtended/chargingTimers",
                                     R"({"departureTime":"07:30:00","isCyclic":true,"cyclicWeekdays":["monday"]})");
    const std::string profile = Create("/ChargingManagementExtended/chargingProfiles", R"({"customName":"Home"})");
    std::string soc;
    std::string current;
    OnWorker([&] {
        const auto stored = Model::Instance()->Get<Profile>(profile);
        const auto control = stored->GetTargetSocElement();
        control->SetMinValue(50);
        control->SetMaxValue(100);
        control->SetResolution(5);
        control->SetCurrentValue(80);
        control->SetRestrictionReason(Control::RestrictionReason::initializing);
        control->SetUnitDistance(Control::UnitDistance::km);
        stored->GetMaxChargeCurrentElement()->SetRestrictionReason(Switch::RestrictionReason::calculating);
        soc = control->GetID();
        current = stored->GetMaxChargeCurrentElement()->GetID();
    });
    const std::string profile_path = "/ChargingManagementExtended/chargingProfiles/" + profile;
    const std::string timer_path = "/ChargingManagementExtended/chargingTimers/" + timer;
    const std::string soc_path = kValues + soc;
    const std::string current_path = kSwitches + current;
    const struct {
        std::string path;
        const char* body;
        std::string answer;
    } cases[] = {
        {profile_path, R"({"profileType":""})", Error(0, 1, 13, 18)},
        {profile_path, R"({"restrictionReason":""})", Error(0, 1, 13, 19)},
        {profile_path, R"({"customName":"","profileType":""})", Error(0, 1, 13, 18)},
        {timer_path, R"({"restrictionReason":""})", Error(0, 2, 13, 8)},
        {current_path, R"({"switchValueConfiguration":""})", Error(0, 7, 13, 3)},
        {current_path, R"({"restrictionReason":""})", Error(0, 7, 13, 1)},
        {soc_path, R"({"maxValue":""})", Error(0, 8, 13, 2)},
        {soc_path, R"({"minValue":""})", Error(0, 8, 13, 3)},
        {soc_path, R"({"resolution":""})", Error(0, 8, 13, 4)},
        {soc_path, R"({"restrictionReason":""})", Error(0, 8, 13, 5)},
        {soc_path, R"({"unitDistance":""})", Error(0, 8, 13, 6)},
        {soc_path, R"({"currentValue":"","maxValue":""})", Error(0, 8, 13, 2)},
    };
    for (const auto& c : cases) {
        const std::string before = Read(c.path);
        test_support::ExpectAnswer(Send("DELETE", c.path, c.body), c.answer, c.body);
        EXPECT_EQ(Read(c.path), before) << c.path << " " << c.body;
    }
    // The element still works: its range and configuration hold.
    EXPECT_EQ(Send("PUT", soc_path, R"({"currentValue":40})").body, Error(2, 8, 7, 1));
    EXPECT_EQ(Send("PUT", soc_path, R"({"currentValue":90})").status, 200u);
    EXPECT_EQ(Send("PUT", current_path, R"({"switchValue":"off"})").body, Error(2, 7, 7, 2));
}

}  // namespace
