/*
 * Drives the charging profile resource of the ChargingManagementExtended loopback with HTTP-style
 * requests and checks the answers, the stored collection listing and the model objects behind
 * them. The CmeLoopback fixture supplies Create, Read, Send, Stored and the resource handles such
 * as profiles and timers. Every access to Model::Instance() is wrapped in OnWorker. A test
 * typically creates timers and profiles, seeds control values on the worker, sends a request, and
 * compares the reply with a template. The templates carry {name} placeholders that Fill replaces
 * with the ids gathered by Ids.
 */
#include "src/Adapter/naro/charging_management_extended/cme_loopback.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using cme_loopback::Error;
using cme_loopback::Fill;
using cme_loopback::kProfiles;
using cme_loopback::kTimers;
using cme_loopback::Model;
using cme_loopback::SameJson;
namespace model = cme_loopback::model;
using Profile = model::ChargingProfileElement;

class ChargingProfileObjectTest : public cme_loopback::CmeLoopback {
protected:
    // The weekday lands as the single string of cyclicWeekdays, so each call returns the id of a
    // new cyclic timer departing at 07:30:00 on that day.
    std::string NewTimer(const char* weekday = "monday") {
        return Create(kTimers, std::string(R"({"departureTime":"07:30:00","isCyclic":true,"cyclicWeekdays":[")") +
                                   weekday + "\"]}");
    }

    // Runs the lookup on the worker and returns the shared pointer for the test thread to inspect.
    // Callers that go on to read fields check it with ASSERT_TRUE first.
    std::shared_ptr<Profile> StoredProfile(const std::string& id) {
        std::shared_ptr<Profile> found;
        OnWorker([&] { found = Model::Instance()->Get<Profile>(id); });
        return found;
    }

    /// Ids of a profile's referenced elements by placeholder name.
    std::map<std::string, std::string> Ids(const std::string& id) {
        // p is seeded here so that Fill can replace {p}. The other keys name the six controls this
        // code reads from every profile without checking for null.
        std::map<std::string, std::string> ids{{"p", id}};
        OnWorker([&] {
            const auto profile = Model::Instance()->Get<Profile>(id);
            ids["ac"] = profile->GetAutounlockAcElement()->GetID();
            ids["dc"] = profile->GetAutounlockDcElement()->GetID();
            ids["mcc"] = profile->GetMaxChargeCurrentElement()->GetID();
            ids["min"] = profile->GetMinSocElement()->GetID();
            ids["range"] = profile->GetTargetRangeElement()->GetID();
            ids["soc"] = profile->GetTargetSocElement()->GetID();
            const auto list = profile->GetChargingTimers();
            // A profile without timers gets no t, tsoc or date key, so templates using those
            // placeholders need a profile holding at least one timer. Only the first timer is
            // recorded; its departure date goes in under date because the reads show it.
            if (!list.empty()) {
                ids["t"] = list.front()->GetID();
                ids["tsoc"] = list.front()->GetTargetSocElement()->GetID();
                ids["date"] = list.front()->GetDepartureDate();
            }
        });
        return ids;
    }

    // Builds the element path from the collection prefix, e.g. kProfiles plus "/" plus the id. The
    // fixture's Send and Read take this form.
    std::string Path(const std::string& id) const { return std::string(kProfiles) + "/" + id; }

    /// New profiles hold no control value, so that a field delete may clear
    /// each of them.
    void UseTemplateHoldingNoControlValue() {
        // This must run before Create, because a new profile takes its starting values from the
        // basic profile set here.
        OnWorker([] { Model::Instance()->SetBasicProfile(std::make_shared<Profile>("")); });
    }

    /// Range 50 to 100 and value 80 for the profile's value controls and its
    /// first timer's targetSoc; a value for each switch.
    void GiveEveryControlAValue(const std::string& id) {
        OnWorker([&] {
            const auto profile = Model::Instance()->Get<Profile>(id);
            // The fourth entry is the first timer's targetSoc, so the profile must already hold a
            // timer; front() on an empty list is undefined.
            for (const auto& control :
                 {profile->GetMinSocElement(), profile->GetTargetRangeElement(), profile->GetTargetSocElement(),
                  profile->GetChargingTimers().front()->GetTargetSocElement()}) {
                control->SetMinValue(50);
                control->SetMaxValue(100);
                control->SetCurrentValue(80);
            }
            // Each switch gets a distinct value from its allowed set, so a read that shows
            // switchValue proves the value was written.
            profile->SetMaxChargeCurrent(model::SwitchControlElement::SwitchValue::max);
            profile->SetAutounlockAc(model::SwitchControlElement::SwitchValue::onOnce);
            profile->SetAutounlockDc(model::SwitchControlElement::SwitchValue::off);
        });
    }

    // Appends each id followed by ';', e.g. timers a then b give "a;b;" and no timer gives "".
    // This matches the ids column of the reference cases.
    std::string ChargingTimerIds(const std::string& id) {
        std::string ids;
        for (const auto& timer : StoredProfile(id)->GetChargingTimers()) {
            ids += timer->GetID() + ";";
        }
        return ids;
    }
};

TEST_F(ChargingProfileObjectTest, ReadAtEachExpansionLevel) {
    // The timer is referenced by its full collection URI. The ASSERT on ids below confirms that
    // the URI resolved to this timer.
    const std::string timer = NewTimer();
    const std::string id = Create(kProfiles, R"({"customName":"Home","gpsRadius":500,"isSmartChargingUsed":false,)"
                                             R"("chargingTimer":["/ChargingManagementExtended/chargingTimers/)" +
                                                 timer + R"("]})");
    // These values make the levels differ: minSoc's currentValue 20 and maxValue 100 appear from
    // level 1, while the timer's targetSoc value 80 appears only at level 2, one reference deeper.
    OnWorker([&] {
        const auto profile = Model::Instance()->Get<Profile>(id);
        profile->GetMinSocElement()->SetMaxValue(100);
        profile->GetMinSocElement()->SetCurrentValue(20);
        profile->GetChargingTimers().front()->GetTargetSocElement()->SetCurrentValue(80);
    });
    const auto ids = Ids(id);
    ASSERT_EQ(ids.at("t"), timer);

    const std::string self =
        R"("id":"{p}","name":"ChargingProfileObject","uri":"/ChargingManagementExtended/chargingProfiles/{p}")";
    const std::string ac =
        R"("id":"{ac}","name":"SwitchControlObject","uri":"/ChargingManagementExtended/switchControls/{ac}")";
    const std::string dc =
        R"("id":"{dc}","name":"SwitchControlObject","uri":"/ChargingManagementExtended/switchControls/{dc}")";
    const std::string mcc =
        R"("id":"{mcc}","name":"SwitchControlObject","uri":"/ChargingManagementExtended/switchControls/{mcc}")";
    const std::string min =
        R"("id":"{min}","name":"ValueControlObject","uri":"/ChargingManagementExtended/valueControls/{min}")";
    const std::string range =
        R"("id":"{range}","name":"ValueControlObject","uri":"/ChargingManagementExtended/valueControls/{range}")";
    const std::string soc =
        R"("id":"{soc}","name":"ValueControlObject","uri":"/ChargingManagementExtended/valueControls/{soc}")";
    const std::string t =
        R"("id":"{t}","name":"ChargingTimerObject","uri":"/ChargingManagementExtended/chargingTimers/{t}")";
    const std::string tsoc =
        R"("id":"{tsoc}","name":"ValueControlObject","uri":"/ChargingManagementExtended/valueControls/{tsoc}")";
    // The autounlock switches offer three values, while maxChargeCurrent offers reduced and max,
    // as the expanded templates spell out.
    const std::string autounlock = R"(,"switchValueConfiguration":["off","onPermanent","onOnce"])";
    const std::string timer_fields =
        R"(,"cyclicWeekdays":["monday"],"departureDate":"{date}","departureTime":"07:30:00Z","isCyclic":true,)";

    // Level 0 shows every reference by id, name and uri only. Level 1 adds the fields of the
    // directly referenced objects. Level 2 also opens the timer's targetSoc. targetRange and
    // targetSoc stay bare at every level because nothing set them. Keys appear in alphabetical
    // order, and the comparison is an exact string match.
    const struct {
        const char* expand;
        std::string text;
    } cases[] = {
        {"", "{" + self + ",\"autounlockAc\":{" + ac + "},\"autounlockDc\":{" + dc + "},\"chargingTimer\":[{" + t +
                 R"(}],"customName":"Home","gpsRadius":500,"isSmartChargingUsed":false,"maxChargeCurrent":{)" + mcc +
                 "},\"minSoc\":{" + min + "},\"targetRange\":{" + range + "},\"targetSoc\":{" + soc + "}}"},
        {"?$expand=1",
         "{" + self + ",\"autounlockAc\":{" + ac + autounlock + "},\"autounlockDc\":{" + dc + autounlock +
             "},\"chargingTimer\":[{" + t + timer_fields + "\"targetSoc\":{" + tsoc +
             R"(}}],"customName":"Home","gpsRadius":500,"isSmartChargingUsed":false,"maxChargeCurrent":{)" + mcc +
             R"(,"switchValueConfiguration":["reduced","max"]},"minSoc":{)" + min +
             R"(,"currentValue":20,"maxValue":100},"targetRange":{)" + range + "},\"targetSoc\":{" + soc + "}}"},
        {"?$expand=2",
         "{" + self + ",\"autounlockAc\":{" + ac + autounlock + "},\"autounlockDc\":{" + dc + autounlock +
             "},\"chargingTimer\":[{" + t + timer_fields + "\"targetSoc\":{" + tsoc +
             R"(,"currentValue":80}}],"customName":"Home","gpsRadius":500,"isSmartChargingUsed":false,"maxChargeCurrent":{)" +
             mcc + R"(,"switchValueConfiguration":["reduced","max"]},"minSoc":{)" + min +
             R"(,"currentValue":20,"maxValue":100},"targetRange":{)" + range + "},\"targetSoc\":{" + soc + "}}"},
    };
    for (const auto& c : cases) {
        // Read returns the body text, so after Fill swaps the ids in, any change in key order or
        // spacing fails this check; the expand suffix labels the failing case.
        EXPECT_EQ(Read(Path(id) + c.expand), Fill(c.text, ids)) << c.expand;
    }
    // The stored object that collection reads show is the level-0 rendering.
    EXPECT_TRUE(SameJson(Stored(*profiles, id), Fill(cases[0].text, ids))) << Stored(*profiles, id);
}

// A reference resolves by the text after its last '/'. A foreign prefix such as a different host
// therefore still finds the timer, while an empty last segment finds nothing.
TEST_F(ChargingProfileObjectTest, ChargingTimerReferencesByLastSegment) {
    const std::string first = NewTimer("monday");
    const std::string second = NewTimer("friday");
    const std::string id = Create(kProfiles, R"({"customName":"Home"})");
    // The cases run in order against one profile, so each refusal's expected list is what the last
    // accepted case left. The nested case stores first then second, and every refusal after it
    // keeps "first;second;" until [] clears the list.
    const struct {
        std::string list;
        unsigned status;
        std::string ids;  // the profile's list afterwards
    } cases[] = {
        {"[\"" + first + "\"]", 200, first + ";"},
        {"[\"http://elsewhere/any/" + second + "\",\"/ChargingManagementExtended/chargingTimers/" + first + "\"]", 200,
         second + ";" + first + ";"},
        // Nested arrays and objects are walked for their texts.
        {"[[\"" + first + "\"],{\"x\":\"" + second + "\"},7,null]", 200, first + ";" + second + ";"},
        {"[\"" + first + "\",\"" + first + "\"]", 409, first + ";" + second + ";"},
        {"[\"" + first + "\",\"unknown\"]", 409, first + ";" + second + ";"},
        {"[\"/ChargingManagementExtended/chargingTimers/\"]", 409, first + ";" + second + ";"},
        // Reference forms as reads return them: their "name" names no timer.
        {"[{\"id\":\"" + first +
             "\",\"name\":\"ChargingTimerObject\",\"uri\":\"/ChargingManagementExtended/chargingTimers/" + first +
             "\"}]",
         409, first + ";" + second + ";"},
        {"[]", 200, ""},
    };
    for (const auto& c : cases) {
        // A PUT carrying chargingTimer replaces the whole list, so order follows the body: the
        // second case yields second before first.
        const auto answer = Send("PUT", Path(id), "{\"chargingTimer\":" + c.list + "}");
        EXPECT_EQ(answer.status, c.status) << c.list << ": " << answer.body;
        if (c.status == 409) {
            // Every refusal here carries the same error body, whether the reference was
            // duplicated, unknown, empty or in object form.
            EXPECT_EQ(answer.body, Error(2, 1, 14, 3)) << c.list;
        }
        EXPECT_EQ(ChargingTimerIds(id), c.ids) << c.list;
    }
    // The empty array emptied the stored list, which reads as an empty array.
    EXPECT_NE(Read(Path(id)).find(R"("chargingTimer":[])"), std::string::npos);
    EXPECT_NE(Stored(*profiles, id).find(R"("chargingTimer":[])"), std::string::npos);
    // A new profile given an empty array has no list: the field is left out.
    const std::string fresh = Create(kProfiles, R"({"chargingTimer":[]})");
    EXPECT_FALSE(StoredProfile(fresh)->IsPropertySet(Profile::Property::chargingTimer));
    EXPECT_EQ(Read(Path(fresh)).find("\"chargingTimer\""), std::string::npos);
}

TEST_F(ChargingProfileObjectTest, WritesAreCheckedFieldByFieldInRequestOrder) {
    const std::string timer = NewTimer();
    const std::string id = Create(kProfiles, R"({"customName":"Home","gpsRadius":100})");
    // The cases share one profile and run in order, so the radius column carries over: after 1000
    // is accepted, each refusal keeps 1000 until the final case writes 10. When two fields are
    // bad, the one earlier in the body decides the error: gpsRadius 2000 first gives the gpsRadius
    // error, chargingTimer first gives the reference error. 5.0 counts as the wrong type even
    // though its value is whole.
    const struct {
        const char* body;
        std::string answer;  // empty: accepted
        long radius;         // gpsRadius afterwards
    } cases[] = {
        {R"({"gpsRadius":0})", "", 0},
        {R"({"gpsRadius":1000})", "", 1000},
        {R"({"gpsRadius":1001})", Error(2, 1, 7, 7), 1000},
        {R"({"gpsRadius":-1})", Error(2, 1, 7, 7), 1000},
        {R"({"gpsRadius":2000,"chargingTimer":["nope"]})", Error(2, 1, 7, 7), 1000},
        {R"({"chargingTimer":["nope"],"gpsRadius":2000})", Error(2, 1, 14, 3), 1000},
        {R"({"preferredChargingTime":["nope"]})", Error(2, 1, 14, 17), 1000},
        // A field of another JSON type than the table reads.
        {R"({"gpsRadius":"x"})", Error(2, 1, 7, 7), 1000},
        {R"({"gpsRadius":5.0})", Error(2, 1, 7, 7), 1000},
        {R"({"isOwnCurrentUsed":1})", Error(2, 1, 7, 10), 1000},
        {R"({"customName":null})", Error(2, 1, 7, 4), 1000},
        {R"({"chargingTimer":"x"})", Error(2, 1, 7, 3), 1000},
        // A refusal after accepted fields keeps the stored profile as it was.
        {R"({"gpsRadius":10,"customName":"Work","chargingTimer":["nope"]})", Error(2, 1, 14, 3), 1000},
        {R"({"gpsRadius":10,"isOwnCurrentUsed":true,"postalAddress":"Street 1"})", "", 10},
    };
    for (const auto& c : cases) {
        const auto answer = Send("PUT", Path(id), c.body);
        test_support::ExpectAnswer(answer, c.answer, c.body);
        const auto stored = StoredProfile(id);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->GetGpsRadius(), c.radius) << c.body;
        // Work must never show up here, because the only request that names it is refused by its
        // later chargingTimer.
        EXPECT_EQ(stored->GetCustomName(), "Home") << c.body;
    }
    // These two values come from the last accepted case, which wrote three fields at once.
    EXPECT_TRUE(StoredProfile(id)->IsOwnCurrentUsed());
    EXPECT_EQ(StoredProfile(id)->GetPostalAddress(), "Street 1");
    // Still serving after every refusal.
    EXPECT_EQ(Send("GET", Path(id)).status, 200u);
}

// The basic profile sets the name Basic, smart charging on and radius 250.
TEST_F(ChargingProfileObjectTest, NewProfileStartsFromTheBasicProfile) {
    OnWorker([] {
        auto basic = std::make_shared<Profile>("");
        basic->SetCustomName("Basic");
        basic->SetIsSmartChargingUsed(true);
        basic->SetGpsRadius(250);
        Model::Instance()->SetBasicProfile(basic);
    });
    // The body overrides only gpsRadius, so the stored profile keeps Basic and smart charging but
    // takes 40 over 250.
    const std::string id = Create(kProfiles, R"({"gpsRadius":40})");
    const auto stored = StoredProfile(id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->GetCustomName(), "Basic");
    EXPECT_TRUE(stored->IsSmartChargingUsed());
    EXPECT_EQ(stored->GetGpsRadius(), 40);
    const std::string text = Read(Path(id));
    EXPECT_NE(text.find(R"("customName":"Basic")"), std::string::npos) << text;
    // profileType reads locationBased although neither the basic profile nor the body set it.
    EXPECT_NE(text.find(R"("profileType":"locationBased")"), std::string::npos) << text;
}

TEST_F(ChargingProfileObjectTest, ClearedPropertyLeavesTheStoredObject) {
    const std::string id = Create(kProfiles, R"({"customName":"Home","postalAddress":"Street 1"})");
    ASSERT_NE(Stored(*profiles, id).find("\"customName\""), std::string::npos);
    // A DELETE body names the fields to clear, with an empty value. Only customName goes, from
    // both the stored listing and the read; postalAddress stays.
    EXPECT_EQ(Send("DELETE", Path(id), R"({"customName":""})").status, 200u);
    EXPECT_EQ(Stored(*profiles, id).find("\"customName\""), std::string::npos);
    EXPECT_EQ(Read(Path(id)).find("\"customName\""), std::string::npos);
    EXPECT_NE(Stored(*profiles, id).find("\"postalAddress\""), std::string::npos);
}

TEST_F(ChargingProfileObjectTest, FieldDeleteOfAControlKeepsItsReferenceInTheListing) {
    // Without this empty template, the deletes below would be refused for the values that a new
    // profile holds set, as the last test in this file shows.
    UseTemplateHoldingNoControlValue();
    const std::string timer = NewTimer();
    const std::string id = Create(kProfiles, R"({"customName":"Home","chargingTimer":[")" + timer + R"("]})");
    GiveEveryControlAValue(id);
    const auto ids = Ids(id);
    // Each case clears one control-holding field through its owner: the profile's six controls,
    // and the timer's targetSoc through the timer's own path. resource is the collection whose
    // stored listing must match the owner's read afterwards.
    const struct {
        std::shared_ptr<naro::ServerResource> resource;
        std::string owner;
        const char* field;
        std::string control;  // path of the control whose value goes
        const char* value;
    } cases[] = {
        {profiles, Path(id), "targetSoc", "/ChargingManagementExtended/valueControls/" + ids.at("soc"), "currentValue"},
        {profiles, Path(id), "minSoc", "/ChargingManagementExtended/valueControls/" + ids.at("min"), "currentValue"},
        {profiles, Path(id), "targetRange", "/ChargingManagementExtended/valueControls/" + ids.at("range"),
         "currentValue"},
        {profiles, Path(id), "maxChargeCurrent", "/ChargingManagementExtended/switchControls/" + ids.at("mcc"),
         "switchValue"},
        {profiles, Path(id), "autounlockAc", "/ChargingManagementExtended/switchControls/" + ids.at("ac"),
         "switchValue"},
        {profiles, Path(id), "autounlockDc", "/ChargingManagementExtended/switchControls/" + ids.at("dc"),
         "switchValue"},
        {timers, std::string(kTimers) + "/" + timer, "targetSoc",
         "/ChargingManagementExtended/valueControls/" + ids.at("tsoc"), "currentValue"},
    };
    for (const auto& c : cases) {
        const std::string key = std::string("\"") + c.field + "\"";
        const std::string value = std::string("\"") + c.value + "\"";
        // Asserting first that the value is present means its absence afterwards proves the delete
        // cleared it, not that it was never set.
        ASSERT_NE(Read(c.control).find(value), std::string::npos) << c.control;
        EXPECT_EQ(Send("DELETE", c.owner, "{" + key + ":\"\"}").status, 200u) << c.owner << " " << c.field;
        EXPECT_EQ(Read(c.control).find(value), std::string::npos) << c.field << ": the control's value is cleared";
        const std::string read = Read(c.owner);
        EXPECT_NE(read.find(key), std::string::npos) << c.field << ": the reference stays: " << read;
        // The owner's id is the last segment of its path, which is the key Stored looks elements
        // up by.
        const std::string uuid = c.owner.substr(c.owner.rfind('/') + 1);
        EXPECT_TRUE(SameJson(Stored(*c.resource, uuid), read))
            << c.field << ": the collection lists " << Stored(*c.resource, uuid) << "\nGET reads " << read;
    }
}

TEST_F(ChargingProfileObjectTest, AnUpdateLeavesControlValuesThatAreNotSetUnset) {
    UseTemplateHoldingNoControlValue();
    const std::string timer = NewTimer();
    const std::string id = Create(kProfiles, R"({"customName":"Home","chargingTimer":[")" + timer + R"("]})");
    GiveEveryControlAValue(id);
    const std::string fresh = Create(kProfiles, R"({"customName":"Fresh"})");
    const auto ids = Ids(id);
    const std::string timer_path = std::string(kTimers) + "/" + timer;
    // Fields are deleted on the profile and the timer first. Then plain updates to both profiles
    // and the timer must not write values back into the controls.
    ASSERT_EQ(Send("DELETE", Path(id), R"({"targetSoc":"","maxChargeCurrent":""})").status, 200u);
    ASSERT_EQ(Send("DELETE", timer_path, R"({"targetSoc":""})").status, 200u);
    // The fresh profile's targetRange was never given a value and serves as the baseline for a
    // control that no request touched.
    const std::string controls[] = {
        "/ChargingManagementExtended/valueControls/" + ids.at("soc"),
        "/ChargingManagementExtended/valueControls/" + ids.at("tsoc"),
        "/ChargingManagementExtended/valueControls/" + Ids(fresh).at("range"),  // nothing set
        "/ChargingManagementExtended/valueControls/" + ids.at("min"),
        "/ChargingManagementExtended/switchControls/" + ids.at("mcc"),
    };
    std::vector<std::string> before;
    for (const auto& control : controls) {
        before.push_back(Read(control));
    }
    EXPECT_EQ(Send("POST", Path(id), R"({"customName":"Renamed"})").status, 200u);
    EXPECT_EQ(Send("POST", Path(fresh), R"({"customName":"Renamed"})").status, 200u);
    EXPECT_EQ(Send("POST", timer_path, R"({"isTimerActivated":true})").status, 200u);
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(Read(controls[i]), before[i]) << "the update invents no control value";
    }
    // The soc control lost currentValue but kept minValue 50 from GiveEveryControlAValue, so the
    // field delete cleared only the value, not the range.
    EXPECT_EQ(before[0].find("currentValue"), std::string::npos) << before[0];
    EXPECT_NE(before[0].find(R"("minValue":50)"), std::string::npos) << before[0];
    // The quote after switchValue keeps switchValueConfiguration from matching, so this checks
    // that only the chosen value is gone.
    EXPECT_EQ(before[4].find("switchValue\""), std::string::npos) << before[4];
}

TEST_F(ChargingProfileObjectTest, FieldDeleteKeepsTheControlValuesANewProfileHoldsSet) {
    // As the seeding makes it: every value but targetRange's set.
    OnWorker([] {
        const auto basic = std::make_shared<Profile>("");
        // targetRange gets no value in this template, which decides below which deletes are taken
        // and which are refused.
        basic->GetTargetSocElement()->SetCurrentValue(100);
        basic->GetMinSocElement()->SetCurrentValue(20);
        basic->SetMaxChargeCurrent(model::SwitchControlElement::SwitchValue::max);
        basic->SetAutounlockAc(model::SwitchControlElement::SwitchValue::off);
        basic->SetAutounlockDc(model::SwitchControlElement::SwitchValue::onPermanent);
        Model::Instance()->SetBasicProfile(basic);
    });
    const std::string timer = NewTimer();
    const std::string id = Create(kProfiles, R"({"customName":"Home","chargingTimer":[")" + timer + R"("]})");
    GiveEveryControlAValue(id);
    const auto ids = Ids(id);
    const std::string value_path = "/ChargingManagementExtended/valueControls/";
    const std::string switch_path = "/ChargingManagementExtended/switchControls/";
    const std::string timer_path = std::string(kTimers) + "/" + timer;
    // notified counts calls to both the model-wide change callback and an observer on the profile;
    // a refused delete must trigger neither.
    int notified = 0;
    std::unique_ptr<basic_functions::model::ElementObserverReference> observer;
    OnWorker([&] {
        Model::Instance()->SetGenericChangeCallback([&](auto, const std::string&) { ++notified; });
        observer = Model::Instance()->Get<Profile>(id)->RegisterObserver([&](const std::string&) { ++notified; });
    });
    // The same protection holds whether the delete names the profile's field or the control's own
    // currentValue or switchValue. The error code differs between the two routes.
    const struct {
        std::string target;
        const char* body;
        std::string refusal;  // empty: accepted
        std::string control;  // whose value a refusal keeps
    } cases[] = {
        {Path(id), R"({"targetSoc":""})", Error(0, 1, 13, 21), value_path + ids.at("soc")},
        {Path(id), R"({"minSoc":""})", Error(0, 1, 13, 15), value_path + ids.at("min")},
        {Path(id), R"({"maxChargeCurrent":""})", Error(0, 1, 13, 14), switch_path + ids.at("mcc")},
        {Path(id), R"({"autounlockAc":""})", Error(0, 1, 13, 1), switch_path + ids.at("ac")},
        {Path(id), R"({"autounlockDc":""})", Error(0, 1, 13, 2), switch_path + ids.at("dc")},
        {Path(id), R"({"customName":"","targetSoc":""})", Error(0, 1, 13, 21), Path(id)},
        {value_path + ids.at("soc"), R"({"currentValue":""})", Error(0, 8, 13, 1), value_path + ids.at("soc")},
        {value_path + ids.at("min"), R"({"currentValue":""})", Error(0, 8, 13, 1), value_path + ids.at("min")},
        {switch_path + ids.at("mcc"), R"({"switchValue":""})", Error(0, 7, 13, 2), switch_path + ids.at("mcc")},
        {switch_path + ids.at("ac"), R"({"switchValue":""})", Error(0, 7, 13, 2), switch_path + ids.at("ac")},
        {switch_path + ids.at("dc"), R"({"switchValue":""})", Error(0, 7, 13, 2), switch_path + ids.at("dc")},
        // Values a new profile holds unset may go.
        {Path(id), R"({"targetRange":""})", "", value_path + ids.at("range")},
        {value_path + ids.at("range"), R"({"currentValue":""})", "", value_path + ids.at("range")},
        {timer_path, R"({"targetSoc":""})", "", value_path + ids.at("tsoc")},
        {value_path + ids.at("tsoc"), R"({"currentValue":""})", "", value_path + ids.at("tsoc")},
    };
    for (const auto& c : cases) {
        // Values are seeded again before every case, so an accepted delete in one case cannot
        // leave the next one starting from an empty control.
        GiveEveryControlAValue(id);
        const std::string before = Read(c.control);
        const std::string profile_before = Read(Path(id));
        notified = 0;
        const naro_test::HttpAnswer answer = Send("DELETE", c.target, c.body);
        if (c.refusal.empty()) {
            EXPECT_EQ(answer.status, 200u) << c.target << " " << c.body << ": " << answer.body;
            // For accepted cases only the absence of currentValue is checked. No switch is among
            // them, so switchValue needs no check.
            EXPECT_EQ(Read(c.control).find("currentValue"), std::string::npos) << c.target << " " << c.body;
            continue;
        }
        EXPECT_EQ(answer.status, 409u) << c.target << " " << c.body;
        EXPECT_EQ(answer.body, c.refusal) << c.target << " " << c.body;
        EXPECT_EQ(Read(c.control), before) << c.target << " " << c.body;
        // The whole profile read is compared, so the combined case must not have applied its
        // customName either, even though that field came first in the body.
        EXPECT_EQ(Read(Path(id)), profile_before) << c.target << " " << c.body;
        EXPECT_EQ(notified, 0) << c.target << " " << c.body << ": nothing is routed";
    }
    // Both callbacks capture notified by reference, so they are removed on the worker before those
    // locals go out of scope.
    OnWorker([&] {
        observer.reset();
        Model::Instance()->SetGenericChangeCallback(nullptr);
    });
}

}  // namespace
