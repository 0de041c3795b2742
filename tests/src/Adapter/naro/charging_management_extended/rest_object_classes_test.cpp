/*
 * Checks the REST object classes of the charging management and charging statistic services in
 * four ways: their identity and factories, their field requirement tables, the refusal of every
 * write by read-only classes, and delete and update against the real charging model. Describe
 * wraps each class's static factories in closures, so the tests can loop over one list of
 * differently typed classes. RestObjectDeleteTest resets the model singleton and installs a serial
 * shared queue. Its model steps run on that queue's worker through OnWorker. Its destructor drops
 * the queue, resets the model and restores default parameters, so no test inherits another's
 * state.
 */
#include "Adapter/naro/charging_management_extended/charging_profile_object.h"
#include "Adapter/naro/charging_management_extended/charging_timer_object.h"
#include "Adapter/naro/charging_management_extended/next_charging_timer_object.h"
#include "Adapter/naro/charging_management_extended/preferred_charging_time_object.h"
#include "Adapter/naro/charging_management_extended/reset_to_factory_data_object.h"
#include "Adapter/naro/charging_management_extended/setting_object.h"
#include "Adapter/naro/charging_management_extended/switch_control_object.h"
#include "Adapter/naro/charging_management_extended/value_control_object.h"
#include "Adapter/naro/charging_management_extended/value_indication_object.h"
#include "Adapter/naro/smart_charging_statistic/charging_historie_object.h"
#include "Adapter/naro/smart_charging_statistic/power_curve_object.h"
#include "Adapter/naro/smart_charging_statistic/power_plan_object.h"
#include "Adapter/naro/smart_charging_statistic/reset_to_factory_data_object.h"
#include "BasicFunctions/charging_management_extended_model/charging_management_extended_model.h"
#include "BasicFunctions/charging_management_extended_model/charging_profile_element.h"
#include "BasicFunctions/charging_management_extended_model/charging_timer_element.h"
#include "BasicFunctions/charging_management_extended_model/validator.h"
#include "BasicFunctions/charging_management_extended_model/value_control_element.h"
#include "BasicFunctions/ltpv/parameter.h"
#include "BasicFunctions/model/get_uuid.h"
#include "ara/rest/serialize/json_serializer.h"
#include "async/serial_dispatch_queue.h"
#include "support/log_capture.h"

#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace cme = adapter::naro::charging_management_extended;
namespace scs = adapter::naro::smart_charging_statistic;

/// One object class as the tests see it.
struct ObjectClass {
    std::string name;
    std::string path;
    // Number of table fields per flag value.
    std::map<unsigned, std::size_t> counts;
    // The three factories cover building by a parsed Uuid, by the id's text, and with a freshly
    // generated id.
    std::function<std::shared_ptr<naro::ServerElement>(const ara::rest::Uuid&)> make_by_uuid;
    std::function<std::shared_ptr<naro::ServerElement>(const std::string&)> make_by_text;
    std::function<std::shared_ptr<naro::ServerElement>()> make_new;
    // Serializes the class's reference form (MakeOGM) to JSON, which holds only the id, name and
    // uri.
    std::function<std::string(const std::string&)> reference;
    // Maps each field name of a fresh object's requirement table to its flag value.
    std::function<std::map<std::string, unsigned>()> table;
};

// Every closure calls O's static members anew, so each call to table builds a new object rather
// than sharing one.
template <typename O>
ObjectClass Describe(const char* name, const char* path, std::map<unsigned, std::size_t> counts) {
    ObjectClass described;
    described.name = name;
    described.path = path;
    described.counts = std::move(counts);
    // The lambdas capture nothing, so the ObjectClass can be copied freely inside the returned
    // vector.
    described.make_by_uuid = [](const ara::rest::Uuid& id) { return O::Make(id); };
    described.make_by_text = [](const std::string& id) { return O::Make(id); };
    described.make_new = [] { return O::Make(); };
    described.reference = [](const std::string& id) {
        return ara::rest::serialize::JSONSerializer().Serialize(*O::MakeOGM(id));
    };
    described.table = [] {
        std::map<std::string, unsigned> flags;
        for (const auto& entry : O::Make()->GetFieldRequirements()) {
            flags[entry.first] = entry.second.GetFlags();
        }
        return flags;
    };
    return described;
}

// The tests below index this list by position: [0] profile, [1] timer, [3] preferred time, [4]
// charging reset, [12] statistic reset. Reordering it breaks them. In counts, the profile's {24:6,
// 88:2, 0:13} means 21 table fields.
std::vector<ObjectClass> AllClasses() {
    return {
        Describe<cme::ChargingProfileObject>("ChargingProfileObject", "/ChargingManagementExtended/chargingProfiles",
                                             {{24, 6}, {88, 2}, {0, 13}}),
        Describe<cme::ChargingTimerObject>("ChargingTimerObject", "/ChargingManagementExtended/chargingTimers",
                                           {{24, 1}, {88, 1}, {0, 7}}),
        Describe<cme::NextChargingTimerObject>("NextChargingTimerObject",
                                               "/ChargingManagementExtended/nextChargingTimers", {{88, 5}}),
        Describe<cme::PreferredChargingTimeObject>(
            "PreferredChargingTimeObject", "/ChargingManagementExtended/preferredChargingTimes", {{65, 2}, {0, 1}}),
        Describe<cme::ResetToFactoryDataObject>("ResetToFactoryDataObject",
                                                "/ChargingManagementExtended/resetToFactoryData", {{64, 1}}),
        Describe<cme::SettingObject>("SettingObject", "/ChargingManagementExtended/settings", {{0, 1}}),
        Describe<cme::SwitchControlObject>("SwitchControlObject", "/ChargingManagementExtended/switchControls",
                                           {{88, 2}, {0, 1}}),
        Describe<cme::ValueControlObject>("ValueControlObject", "/ChargingManagementExtended/valueControls",
                                          {{88, 5}, {0, 1}}),
        Describe<cme::ValueIndicationObject>("ValueIndicationObject", "/ChargingManagementExtended/valueIndications",
                                             {{88, 6}}),
        Describe<scs::ChargingHistorieObject>("ChargingHistorieObject", "/SmartChargingStatistic/chargingHistories",
                                              {{88, 15}}),
        Describe<scs::PowerCurveObject>("PowerCurveObject", "/SmartChargingStatistic/powerCurves", {{88, 7}}),
        Describe<scs::PowerPlanObject>("PowerPlanObject", "/SmartChargingStatistic/powerPlans", {{88, 3}}),
        Describe<scs::ResetToFactoryDataObject>("ResetToFactoryDataObject",
                                                "/SmartChargingStatistic/resetToFactoryDatas", {{0, 1}}),
    };
}

TEST(RestObjectClassesTest, IdentityAndFactoriesOfEveryClass) {
    for (const auto& c : AllClasses()) {
        // A name-based UUID from class name plus path gives each class its own id, and the same id
        // on every run.
        const ara::rest::Uuid id = ara::rest::Uuid::MakeV5(c.name + c.path);
        const auto first = c.make_by_uuid(id);
        const auto second = c.make_by_uuid(id);
        ASSERT_TRUE(first && second) << c.name;
        // Building twice from one id must give two distinct objects; this compares the pointers,
        // not the ids.
        EXPECT_NE(first, second) << c.name;
        // The text factory, fed the Uuid's string form, must come out identical to the Uuid
        // factory in id, uri and name.
        for (const auto& made : {first, second, c.make_by_text(id.ToString())}) {
            EXPECT_EQ(made->GetUuid(), id) << c.name;
            EXPECT_EQ(made->GetUri().ToString(false), c.path + "/" + id.ToString()) << c.name;
            EXPECT_EQ(made->GetName(), c.name) << c.name;
        }
        const auto fresh = c.make_new();
        const auto other = c.make_new();
        // Each parameterless Make draws a new id, so two fresh objects differ in both uuid and
        // uri.
        EXPECT_NE(fresh->GetUuid(), other->GetUuid()) << c.name;
        EXPECT_NE(fresh->GetUri(), other->GetUri()) << c.name;
        EXPECT_EQ(fresh->GetUri().ToString(false), c.path + "/" + fresh->GetUuid().ToString()) << c.name;

        // The reference form keeps the id text as given.
        EXPECT_EQ(c.reference("any-id"),
                  "{\"id\":\"any-id\",\"name\":\"" + c.name + "\",\"uri\":\"" + c.path + "/any-id\"}")
            << c.name;
    }
}

TEST(RestObjectClassesTest, RequirementTablesHoldTheirFieldsByFlagValue) {
    for (const auto& c : AllClasses()) {
        const auto table = c.table();
        // Inverts the table into a histogram of flag values. For example, the preferred time's
        // startTime 65, endTime 65 and isActivated 0 give {65:2, 0:1}.
        std::map<unsigned, std::size_t> counts;
        for (const auto& entry : table) {
            ++counts[entry.second];
        }
        EXPECT_EQ(counts, c.counts) << c.name;
        // The identity fields are never part of a requirement table.
        for (const char* name : {"id", "name", "uri"}) {
            EXPECT_EQ(table.count(name), 0u) << c.name << " " << name;
        }
    }
    // Index 3 is the preferred charging time class.
    const auto preferred = AllClasses()[3].table();
    EXPECT_EQ(preferred.at("startTime"), 65u);
    EXPECT_EQ(preferred.at("endTime"), 65u);
    EXPECT_EQ(preferred.at("isActivated"), 0u);
    EXPECT_EQ(AllClasses()[0].table().at("preferredChargingTime"), 0u);
    // A control's reference may be removed (its value goes), a field the
    // system sets may not.
    EXPECT_EQ(AllClasses()[0].table().at("targetSoc"), 24u);
    EXPECT_EQ(AllClasses()[0].table().at("profileType"), 88u);
    EXPECT_EQ(AllClasses()[1].table().at("targetSoc"), 24u);
    // The charging model's reset flag is never removed: cleared, it reads
    // origin, which resets the model; the statistic's flag does nothing.
    EXPECT_EQ(AllClasses()[4].table(), (std::map<std::string, unsigned>{{"resetToFactoryData", 64}}));
    EXPECT_EQ(AllClasses()[12].table(), (std::map<std::string, unsigned>{{"resetToFactoryData", 0}}));
}

TEST(RestObjectClassesTest, ReadOnlyClassesRefuseEveryWrite) {
    // An empty object is enough, since read-only classes refuse before looking at the body.
    const auto body = ara::rest::serialize::JSONSerializer().Deserialize("{}");
    for (const auto& made : std::vector<std::shared_ptr<naro::ServerElement>>{
             cme::NextChargingTimerObject::Make(), cme::ValueIndicationObject::Make(),
             scs::ChargingHistorieObject::Make(), scs::PowerCurveObject::Make(), scs::PowerPlanObject::Make()}) {
        naro::ServerReply add;
        naro::ServerReply remove;
        naro::ServerReply remove_field;
        // Each callback returns false to stop the write and puts a 409 with the readonly reason
        // into its reply.
        EXPECT_FALSE(made->GetPreAddCallback()(made, *body, add));
        EXPECT_FALSE(made->GetPreRemoveCallback()(made, remove));
        EXPECT_FALSE(made->GetPreRemoveFieldCallback()(made, *body, remove_field));
        for (const auto* reply : {&add, &remove, &remove_field}) {
            EXPECT_EQ(reply->GetStatus(), 409u) << made->GetName();
            EXPECT_EQ(reply->GetBody(), "error_code=(0001500) reason=(Resource readonly)") << made->GetName();
        }
    }
}

/// The real charging model behind the full variant's delete, with the shared queue running.
class RestObjectDeleteTest : public ::testing::Test {
protected:
    using Model = basic_functions::charging_management_extended_model::ChargingManagementExtendedModel;

    // The logger is set up once for the whole suite, not per test.
    static void SetUpTestSuite() { test_support::InitTestLogger(); }

    RestObjectDeleteTest() {
        // The model is reset before the queue exists; the destructor removes the queue before
        // resetting again.
        Model::Reset();
        plom::async::IDispatchQueue::SetSharedQueue(std::make_unique<plom::async::SerialDispatchQueue>());
    }
    ~RestObjectDeleteTest() override {
        plom::async::IDispatchQueue::SetSharedQueue(nullptr);
        Model::Reset();
        basic_functions::ltpv::SetCurrentParameter(basic_functions::ltpv::Parameter());
    }

    // Sync blocks until the step has run on the worker, so any assertions inside it complete
    // before the next line.
    static void OnWorker(const std::function<void()>& step) {
        plom::async::IDispatchQueue::SharedQueue()->Sync(step, __FILE__, __LINE__, {});
    }

    /// DELETE of the element of that id: status and body of the answer.
    template <typename O>
    static std::pair<unsigned, std::string> Delete(const std::string& id) {
        // No server is involved: the pre-remove callback is called directly and the reply it fills
        // is returned.
        const auto object = O::Make(id);
        naro::ServerReply reply;
        object->GetPreRemoveCallback()(object, reply);
        return {reply.GetStatus(), reply.GetBody()};
    }
};

TEST_F(RestObjectDeleteTest, ModelRefusalsCarryDomainThreeAndTheElementsResource) {
    namespace model = basic_functions::charging_management_extended_model;
    // Timers are neither fixed in number nor per profile while the elements are added, so adding a
    // timer is allowed.
    basic_functions::ltpv::Parameter parameter;
    parameter.p_blNumberOfTimersFix = false;
    parameter.p_blChargingTimersPerProfile = false;
    basic_functions::ltpv::SetCurrentParameter(parameter);
    const std::string profile = basic_functions::model::GetUUID();
    const std::string timer = basic_functions::model::GetUUID();
    OnWorker([&] {
        // A new profile is location independent: the base profile.
        const auto added_profile = Model::Instance()->Add(model::ChargingProfileElement(profile));
        EXPECT_TRUE(std::get<0>(added_profile)) << std::get<1>(added_profile);
        model::ChargingTimerElement made(timer);
        made.SetIsCyclic(true);
        made.SetCyclicWeekdays({"monday"});
        made.SetDepartureTime("07:00:00");
        const auto added_timer = Model::Instance()->Add(made);
        EXPECT_TRUE(std::get<0>(added_timer)) << std::get<1>(added_timer);
    });
    // Timers become fixed only after the timer exists, so its delete is refused below.
    parameter.p_blNumberOfTimersFix = true;
    basic_functions::ltpv::SetCurrentParameter(parameter);

    using Answer = std::pair<unsigned, std::string>;
    // Refusals carry the resource name and a domain-3 error code; the profile is refused because
    // it is the base profile.
    EXPECT_EQ(Delete<cme::ChargingProfileObject>(profile),
              Answer(409, "error_code=(3011900) resource=(chargingProfiles) reason=(BaseprofileDeletionForbidden)"));
    EXPECT_EQ(Delete<cme::ChargingTimerObject>(timer),
              Answer(409, "error_code=(3021700) resource=(chargingTimers) reason=(NumberOfTimersFix is set)"));
    // A random id that names no element is refused as not found, not with a 404.
    EXPECT_EQ(Delete<cme::ChargingTimerObject>(basic_functions::model::GetUUID()),
              Answer(409, "error_code=(3020200) resource=(chargingTimers) reason=(Element not found)"));
    // Both refused deletes must leave the elements in the model.
    OnWorker([&] {
        EXPECT_TRUE(Model::Instance()->Get<model::ChargingProfileElement>(profile));
        EXPECT_TRUE(Model::Instance()->Get<model::ChargingTimerElement>(timer));
    });

    // Once timers are no longer fixed, the same delete succeeds with 200 and an empty body.
    parameter.p_blNumberOfTimersFix = false;
    basic_functions::ltpv::SetCurrentParameter(parameter);
    EXPECT_EQ(Delete<cme::ChargingTimerObject>(timer), Answer(200, ""));
    OnWorker([&] { EXPECT_FALSE(Model::Instance()->Get<model::ChargingTimerElement>(timer)); });
}

TEST_F(RestObjectDeleteTest, UpdatesAreValidatedByTheTypesRules) {
    namespace model = basic_functions::charging_management_extended_model;
    basic_functions::ltpv::Parameter parameter;
    parameter.p_blNumberOfTimersFix = false;
    parameter.p_blChargingTimersPerProfile = false;
    basic_functions::ltpv::SetCurrentParameter(parameter);
    const std::string timer = basic_functions::model::GetUUID();
    std::string control;
    OnWorker([&] {
        model::ChargingTimerElement made(timer);
        made.SetIsCyclic(true);
        made.SetCyclicWeekdays({"monday"});
        EXPECT_TRUE(std::get<0>(Model::Instance()->Add(made)));
        // Adding a timer creates its target SoC value control; that control's id is what the value
        // cases update.
        control = Model::Instance()->Get<model::ChargingTimerElement>(timer)->GetTargetSocElement()->GetID();
    });
    ASSERT_FALSE(control.empty());

    // A value control's current value within its own bounds, both ends allowed.
    const struct {
        long current;
        bool accepted;
    } values[] = {{10, true}, {90, true}, {50, true}, {9, false}, {91, false}};
    for (const auto& v : values) {
        OnWorker([&] {
            // The update starts as a copy of the stored control, so only the bounds and the
            // current value differ.
            model::ValueControlElement update(*Model::Instance()->Get<model::ValueControlElement>(control));
            update.SetMinValue(10);
            update.SetMaxValue(90);
            update.SetCurrentValue(v.current);
            const auto result = cme::ValueControlObject::Make(control)->UpdateBasicElement(update);
            EXPECT_EQ(std::get<0>(result), v.accepted) << v.current;
            EXPECT_EQ(std::get<1>(result), v.accepted ? 0u : 0x00080701u) << v.current;
            // The model's value changes exactly when the update is accepted; a refused update
            // leaves the earlier value.
            EXPECT_EQ(Model::Instance()->Get<model::ValueControlElement>(control)->GetCurrentValue() == v.current,
                      v.accepted)
                << v.current;
        });
    }

    // A timer update meets the rules for new timers.
    OnWorker([&] {
        model::ChargingTimerElement update(timer);
        update.SetIsCyclic(false);
        // An impossible departure date on a non-cyclic timer breaks the rules for adding.
        update.SetDepartureDate("2026-13-45");
        // The validator's own refusal gives the expected result, so the update must fail with that
        // same code.
        const auto rules = model::Validator::Add(update);
        ASSERT_FALSE(std::get<0>(rules));
        EXPECT_EQ(cme::ChargingTimerObject::Make(timer)->UpdateBasicElement(update),
                  (std::tuple<bool, std::uint32_t>{false, std::get<1>(rules)}));
        // The stored timer stays cyclic, which shows the refused update changed nothing.
        EXPECT_TRUE(Model::Instance()->Get<model::ChargingTimerElement>(timer)->IsCyclic());
    });
}

}  // namespace
