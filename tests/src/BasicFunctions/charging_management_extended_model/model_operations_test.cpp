// Create, Add, Remove, import and export of the charging model, with the
// limits and locks of the parameter set.

#include "BasicFunctions/charging_management_extended_model/charging_management_extended_model.h"
#include "BasicFunctions/charging_management_extended_model/charging_management_extended_schema.h"
#include "BasicFunctions/charging_management_extended_model/charging_profile_element.h"
#include "BasicFunctions/charging_management_extended_model/charging_timer_element.h"
#include "BasicFunctions/charging_management_extended_model/next_charging_timer_element.h"
#include "BasicFunctions/charging_management_extended_model/preferred_charging_time_element.h"
#include "BasicFunctions/charging_management_extended_model/reset_to_factory_data_element.h"
#include "BasicFunctions/charging_management_extended_model/setting_element.h"
#include "BasicFunctions/ltpv/parameter.h"
#include "BasicFunctions/model/error_code.h"
#include "BasicFunctions/model/murmur_hash.h"
#include "BasicFunctions/model/observer_reference.h"
#include "BasicFunctions/model/serializer.h"
#include "change_log.h"
#include "element_ids.h"
#include "vehicle_clock.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

namespace basic_functions {
namespace charging_management_extended_model {
namespace {

using model::ObserverReference;
using Model = ChargingManagementExtendedModel;
using ProfileType = ChargingProfileElement::ProfileType;
using Result = Model::Result;

// Feeds resource, reason and property into error_code::Builder in that order and returns the
// packed code; property 0 is passed where a refusal names no property.
unsigned int Code(error_code::Resource resource, error_code::Reason reason, unsigned char property = 0) {
    error_code::Builder code;
    code << resource << reason << property;
    return code.GetCode();
}

// The Result a refused model call is expected to return: false plus the packed code. kOk below is
// success with code 0.
Result Refused(error_code::Resource resource, error_code::Reason reason, unsigned char property = 0) {
    return {false, Code(resource, reason, property)};
}

const Result kOk{true, 0u};

// The default parameter set with both locks off.
ltpv::Parameter Unlocked() {
    // A default-constructed parameter set refuses adding and removing timers and preferred times
    // (see DefaultLocksRefuse...); clearing the two Fix flags lifts both locks.
    ltpv::Parameter parameter;
    parameter.p_blNumberOfTimersFix = false;
    parameter.p_blNumberOfPreferredTimesFix = false;
    return parameter;
}

// Builds on Unlocked, so both locks are off, and turns off the per-profile flags; the tests then
// expect every profile to name every timer and preferred time of the model.
ltpv::Parameter Shared() {
    ltpv::Parameter parameter = Unlocked();
    parameter.p_blChargingTimersPerProfile = false;
    parameter.p_blPreferredChargingTimesPerProfile = false;
    return parameter;
}

// Returned as shared_ptr so a test can hand it to SetBasicProfile or dereference it for Add, which
// stores a copy of its own (AddStoresACopy...).
std::shared_ptr<ChargingProfileElement> Profile(const std::string& id, ProfileType type = ProfileType::locationBased) {
    auto profile = std::make_shared<ChargingProfileElement>(id);
    profile->SetProfileType(type);
    return profile;
}

// A cyclic timer with a departure time, returned by value so each Add gets its own element.
ChargingTimerElement Timer(const std::string& id) {
    ChargingTimerElement timer(id);
    timer.SetIsCyclic(true);
    timer.SetDepartureTime("07:00:00");
    return timer;
}

// "<spec name> <id>" of every record of a stored model, in stored order.
std::vector<std::string> StoredElements(const std::string& text) {
    // Reads a stored text with a serializer that knows only the v1 schema. A failed read is
    // reported through EXPECT_TRUE, yet whatever records were read are still returned.
    model::serialize::Serializer serializer;
    serializer.RegisterSchema(std::make_unique<v1::ChargingManagementExtendedSchema>());
    const auto read = serializer.DeSerialize(text);
    EXPECT_TRUE(read.second);
    std::vector<std::string> records;
    for (const auto& element : read.first) {
        records.push_back(element->GetSpecName() + " " + element->GetID());
    }
    return records;
}

// The opposite of StoredElements: writes the given elements with the same schema, so a test can
// build texts the model itself never exports, such as one control held by two profiles or an id
// stored twice.
std::pair<std::string, bool> StoredText(const model::serialize::Serializer::Elements& elements) {
    model::serialize::Serializer serializer;
    serializer.RegisterSchema(std::make_unique<v1::ChargingManagementExtendedSchema>());
    return serializer.Serialize(elements);
}

// The text with its trailer of 16 characters replaced by the right one.
std::string Resealed(const std::string& text) {
    // Expects text to be at least 16 characters long. The hash is recomputed with MurmurHash64A
    // and kRecordHashSeed over everything before the trailer, so an edited body passes the trailer
    // check and an import must fail on its content alone.
    const std::string body = text.substr(0, text.size() - 16);
    return body + model::serialize::FormatHashTrailer(
                      model::serialize::MurmurHash64A(body.data(), body.size(), model::serialize::kRecordHashSeed));
}

class ModelOperationsTest : public ::testing::Test {
protected:
    // The model is a process-wide singleton reached through Reset and Instance. Vehicle time, the
    // parameter set and the model are reset before the pointer is taken, so nothing leaks into
    // this test from the last one.
    void SetUp() override {
        ForgetVehicleTime();
        ltpv::SetCurrentParameter(ltpv::Parameter{});
        Model::Reset();
        model = Model::Instance();
    }
    // The observer references hold pointers into the model's observables, so they are released
    // before the model is reset.
    void TearDown() override {
        registrations.clear();
        Model::Reset();
        ltpv::SetCurrentParameter(ltpv::Parameter{});
    }

    /// Logs the generic callback and the observers of profiles, timers,
    /// preferred times and the setting, in call order.
    void RecordChanges() {
        // The generic callback logs every change, including the profiles' and timers' control
        // elements; the typed observers log only their own type. Lines read "<name> <action>
        // <id>", in call order.
        model->SetGenericChangeCallback(changes.GenericCallback("generic"));
        Observe<ChargingProfileElement>("profile");
        Observe<ChargingTimerElement>("timer");
        Observe<PreferredChargingTimeElement>("time");
        Observe<SettingElement>("setting");
    }

    // The recorder and its ObserverReference are both kept by the fixture so they outlive the test
    // body. registrations holds the references as shared_ptr<void>, which still runs the right
    // destructor when cleared.
    template <typename T>
    void Observe(const std::string& name) {
        recorders.push_back(changes.Recorder(name));
        registrations.push_back(
            std::make_shared<ObserverReference<T>>(recorders.back().get(), &model->GetObservable<T>()));
    }

    /// Two profiles with a timer and a preferred time each, "b" active, the
    /// next timer on b's first timer, every kind of value set somewhere.
    void FillModel() {
        // Needs an unlocked set, because it adds timers and preferred times. A failed ASSERT here
        // returns only from FillModel, not from the calling test.
        auto base = Profile("a", ProfileType::locationIndependent);
        base->SetCustomName("home");
        base->SetPostalAddress("Main Street 1");
        base->SetMinSoc(20);
        ASSERT_EQ(model->Add(*base), kOk);
        auto away = Profile("b", ProfileType::navigationBased);
        away->SetGpsPosition("48.1;11.5");
        away->SetGpsRadius(250);
        away->SetIsSmartChargingUsed(true);
        away->SetAutounlockAc(SwitchControlElement::SwitchValue::onOnce);
        away->SetRestrictionReason(ChargingProfileElement::RestrictionReason::initializing);
        ASSERT_EQ(model->Add(*away), kOk);
        // Each profile is activated before its timer and preferred time are added, so in
        // per-profile mode they go into that profile; "b", activated last, stays active.
        for (const char* id : {"a", "b"}) {
            Activate(id);
            ChargingTimerElement timer = Timer(std::string(id) + "/t0");
            timer.SetTargetSoc(80);
            timer.SetIsTimerActivated(true);
            ASSERT_EQ(model->Add(timer), kOk);
            PreferredChargingTimeElement time(std::string(id) + "/p0");
            time.SetStartTime("22:00:00");
            time.SetEndTime("06:00:00");
            ASSERT_EQ(model->Add(time), kOk);
        }
        // Refers to the timer that the second loop round added to b.
        ASSERT_TRUE(model->GetNextChargingTimers()->SetNextChargingTimerByID("b/t0"));
        model->GetNextChargingTimers()->SetEstimatedStartTimeDate("2024-05-01T06:30:00Z");
        model->GetResetToFactoryData()->SetResetToFactoryData(ResetToFactoryDataElement::ResetToFactoryData::notOrigin);
    }

    /// What a failed import must not change: every element of every kind,
    /// by id and by value.
    struct Snapshot {
        // The ids of each kind, each list closed by "|", so an id that moves from one kind to
        // another changes the snapshot.
        std::vector<std::string> ids;
        std::vector<ChargingProfileElement> profiles;
        // Built with an empty id and filled through Update from the model's own element. The
        // references Update copies are compared through operator==.
        SettingElement settings{""};
        NextChargingTimerElement next{""};
        // The export text, which also catches anything the fields above miss.
        std::string stored;
        bool operator==(const Snapshot& other) const {
            return ids == other.ids && profiles == other.profiles && settings == other.settings && next == other.next &&
                   stored == other.stored;
        }
    };
    Snapshot Take() const {
        Snapshot snapshot;
        // Every element kind the model keeps in a list; the single elements are compared through
        // settings, next and stored.
        for (const auto& list : {IdsOf<ChargingProfileElement>(*model), IdsOf<ChargingTimerElement>(*model),
                                 IdsOf<PreferredChargingTimeElement>(*model), IdsOf<SwitchControlElement>(*model),
                                 IdsOf<ValueControlElement>(*model), IdsOf<ValueIndicationElement>(*model)}) {
            snapshot.ids.insert(snapshot.ids.end(), list.begin(), list.end());
            snapshot.ids.push_back("|");
        }
        model->EachElement<ChargingProfileElement>(
            [&snapshot](const ChargingProfileElement& profile) { snapshot.profiles.push_back(profile); });
        // Update copies the model's values into the snapshot's own element, so later changes to
        // the model do not reach the snapshot.
        snapshot.settings.Update(*model->GetSettings());
        snapshot.next.Update(*model->GetNextChargingTimers());
        snapshot.stored = model->ExportResources().first;
        return snapshot;
    }

    /// Unlocked per-profile mode: profile "a" active with its timer "t", the
    /// next charging timer on "t".
    void NextTimerOnTheActiveProfilesTimer() {
        // Sets Unlocked itself, so it works whatever set the test had before. Activating "a"
        // before the Add is what places "t" in a's list.
        ltpv::SetCurrentParameter(Unlocked());
        ASSERT_EQ(model->Add(*Profile("a")), kOk);
        Activate("a");
        ASSERT_EQ(model->Add(Timer("t")), kOk);
        ASSERT_TRUE(model->GetNextChargingTimers()->SetNextChargingTimerByID("t"));
    }

    void Activate(const std::string& profile_id) {
        // Fails the test when no profile with that id is stored.
        ASSERT_TRUE(model->GetSettings()->SetActiveProfileByID(profile_id));
    }

    Model* model = nullptr;
    ChangeLog changes;
    // Refers to the ChangeLog's own lines, so tests read and clear the log through it.
    std::vector<std::string>& log = changes.lines;
    std::vector<std::unique_ptr<model::ModelLambdaObserver>> recorders;
    // Type-erased ObserverReference objects; see Observe.
    std::vector<std::shared_ptr<void>> registrations;
};

TEST_F(ModelOperationsTest, DefaultLocksRefuseAddingAndRemovingTimersAndPreferredTimes) {
    // Under the default set, Add is refused because of the lock, while Remove of an unknown id
    // reports ElementNotFound: absence is checked before the lock.
    EXPECT_EQ(model->Add(Timer("t")),
              Refused(error_code::Resource::ChargingTimers, error_code::Reason::NumberOfTimersFix));
    EXPECT_EQ(model->Add(PreferredChargingTimeElement("p")),
              Refused(error_code::Resource::PreferredChargingTimes, error_code::Reason::NumberOfPreferredTimesFix));
    EXPECT_EQ(model->Remove<ChargingTimerElement>("absent"),
              Refused(error_code::Resource::ChargingTimers, error_code::Reason::ElementNotFound));
    EXPECT_EQ(model->Remove<PreferredChargingTimeElement>("absent"),
              Refused(error_code::Resource::PreferredChargingTimes, error_code::Reason::ElementNotFound));

    // Elements are added under the unlocked set, then the default set is restored: now the lock
    // refuses their removal, and the timer stays in the model.
    ltpv::SetCurrentParameter(Unlocked());
    ASSERT_EQ(model->Add(Timer("t")), kOk);
    ASSERT_EQ(model->Add(PreferredChargingTimeElement("p")), kOk);
    ltpv::SetCurrentParameter(ltpv::Parameter{});
    EXPECT_EQ(model->Remove<ChargingTimerElement>("t"),
              Refused(error_code::Resource::ChargingTimers, error_code::Reason::NumberOfTimersFix));
    EXPECT_EQ(model->Remove<PreferredChargingTimeElement>("p"),
              Refused(error_code::Resource::PreferredChargingTimes, error_code::Reason::NumberOfPreferredTimesFix));
    EXPECT_EQ(IdsOf<ChargingTimerElement>(*model), std::vector<std::string>{"t"});
}

TEST_F(ModelOperationsTest, BasicProfileFlagLiftsTheAddLockButNotTheRemoveLock) {
    ltpv::Parameter parameter;
    // p_blGrundprofil on an otherwise default set lets Add through, but both removals are still
    // refused by the lock.
    parameter.p_blGrundprofil = true;
    ltpv::SetCurrentParameter(parameter);
    EXPECT_EQ(model->Add(Timer("t")), kOk);
    EXPECT_EQ(model->Add(PreferredChargingTimeElement("p")), kOk);
    EXPECT_EQ(model->Remove<ChargingTimerElement>("t"),
              Refused(error_code::Resource::ChargingTimers, error_code::Reason::NumberOfTimersFix));
    EXPECT_EQ(model->Remove<PreferredChargingTimeElement>("p"),
              Refused(error_code::Resource::PreferredChargingTimes, error_code::Reason::NumberOfPreferredTimesFix));
}

TEST_F(ModelOperationsTest, ExistingIdComesBeforeTheLimitAndTheLock) {
    // Three timers are added in shared mode, then the default, locked set returns. Adding "t1"
    // again still reports ElementAlreadyExists, not the lock; a duplicate profile id is refused
    // the same way.
    ltpv::Parameter parameter = Shared();
    ltpv::SetCurrentParameter(parameter);
    for (const char* id : {"t1", "t2", "t3"}) {
        ASSERT_EQ(model->Add(Timer(id)), kOk);
    }
    ltpv::SetCurrentParameter(ltpv::Parameter{});
    EXPECT_EQ(model->Add(Timer("t1")),
              Refused(error_code::Resource::ChargingTimers, error_code::Reason::ElementAlreadyExists));
    ASSERT_EQ(model->Add(*Profile("a")), kOk);
    EXPECT_EQ(model->Add(*Profile("a")),
              Refused(error_code::Resource::ChargingProfiles, error_code::Reason::ElementAlreadyExists));
}

TEST_F(ModelOperationsTest, SharedModeLimitsTheModelWithOrWithoutLocks) {
    // In shared mode the whole model holds at most three timers and four preferred times, locked
    // or not. Resetting inside the loop starts the second round empty.
    for (bool locked : {false, true}) {
        SCOPED_TRACE(locked);
        Model::Reset();
        model = Model::Instance();
        ltpv::Parameter parameter = Shared();
        parameter.p_blGrundprofil = locked;  // lets the locked model add
        parameter.p_blNumberOfTimersFix = locked;
        parameter.p_blNumberOfPreferredTimesFix = locked;
        ltpv::SetCurrentParameter(parameter);
        for (const char* id : {"t1", "t2", "t3"}) {
            ASSERT_EQ(model->Add(Timer(id)), kOk);
        }
        EXPECT_EQ(model->Add(Timer("t4")),
                  Refused(error_code::Resource::ChargingTimers, error_code::Reason::TooManyTimers));
        for (const char* id : {"p1", "p2", "p3", "p4"}) {
            ASSERT_EQ(model->Add(PreferredChargingTimeElement(id)), kOk);
        }
        EXPECT_EQ(model->Add(PreferredChargingTimeElement("p5")),
                  Refused(error_code::Resource::PreferredChargingTimes, error_code::Reason::TooManyPreferredTimes));
    }
}

TEST_F(ModelOperationsTest, PerProfileModeLimitsEachProfileAndTheModel) {
    ltpv::SetCurrentParameter(Unlocked());
    // Worked through: profile p holds 3 timers and 4 preferred times, so after p's adds the model
    // holds 3(p+1) and 4(p+1). For p < 5 a fourth one hits the profile's limit; at p = 5 the model
    // reaches 18 and 24, and its own code is expected instead.
    for (int p = 0; p < 6; ++p) {
        const std::string profile = "profile" + std::to_string(p);
        ASSERT_EQ(model->Add(*Profile(profile)), kOk);
        Activate(profile);
        for (int t = 0; t < 3; ++t) {
            ASSERT_EQ(model->Add(Timer(profile + "/t" + std::to_string(t))), kOk);
        }
        // The last profile fills the model: its limit is checked first.
        EXPECT_EQ(model->Add(Timer(profile + "/t3")),
                  p < 5 ? Refused(error_code::Resource::ChargingProfiles, error_code::Reason::TooManyTimers, 3)
                        : Refused(error_code::Resource::ChargingTimers, error_code::Reason::TooManyTimers));
        for (int t = 0; t < 4; ++t) {
            ASSERT_EQ(model->Add(PreferredChargingTimeElement(profile + "/p" + std::to_string(t))), kOk);
        }
        EXPECT_EQ(
            model->Add(PreferredChargingTimeElement(profile + "/p4")),
            p < 5 ? Refused(error_code::Resource::ChargingProfiles, error_code::Reason::TooManyPreferredTimes, 17)
                  : Refused(error_code::Resource::PreferredChargingTimes, error_code::Reason::TooManyPreferredTimes));
    }
    // 6 x 3 timers and 6 x 4 preferred times.
    EXPECT_EQ(IdsOf<ChargingTimerElement>(*model).size(), 18u);
    EXPECT_EQ(IdsOf<PreferredChargingTimeElement>(*model).size(), 24u);
    // Six profiles are the most this set allows.
    EXPECT_EQ(model->Add(*Profile("seventh")),
              Refused(error_code::Resource::ChargingProfiles, error_code::Reason::TooManyProfiles));
    // With one timer removed (17 stored) and no profile active, the new timer belongs to no
    // profile, so only the model's limit applies, and it has room.
    ASSERT_EQ(model->Remove<ChargingTimerElement>("profile0/t0"), kOk);
    model->GetSettings()->ClearProperty(SettingElement::Property::activeProfile);
    EXPECT_EQ(model->Add(Timer("again")), kOk);
}

TEST_F(ModelOperationsTest, PerProfileTimerGoesToTheActiveProfileOnly) {
    // Per-profile mode: with no active profile the timer is stored but named by no profile. The
    // log shows its target-SOC control added before the timer and no profile update.
    ltpv::SetCurrentParameter(Unlocked());
    ASSERT_EQ(model->Add(*Profile("a")), kOk);
    ASSERT_EQ(model->Add(*Profile("b")), kOk);
    RecordChanges();

    ASSERT_EQ(model->Add(Timer("orphan")), kOk);
    // Control ids are given out by Add, so they are read from the stored timer.
    const std::string orphan_soc = model->Get<ChargingTimerElement>("orphan")->GetTargetSocElement()->GetID();
    EXPECT_EQ(log, (std::vector<std::string>{"generic add " + orphan_soc, "generic add orphan", "timer add orphan"}));
    EXPECT_TRUE(model->Get<ChargingProfileElement>("a")->GetChargingTimers().empty());

    // With "b" active the timer joins b's list only. b's update is logged after the control's add
    // and before the timer's own add.
    Activate("b");
    log.clear();
    ASSERT_EQ(model->Add(Timer("t")), kOk);
    EXPECT_EQ(IdsOf(model->Get<ChargingProfileElement>("a")->GetChargingTimers()), std::vector<std::string>{});
    EXPECT_EQ(IdsOf(model->Get<ChargingProfileElement>("b")->GetChargingTimers()), std::vector<std::string>{"t"});
    const std::string soc = model->Get<ChargingTimerElement>("t")->GetTargetSocElement()->GetID();
    EXPECT_EQ(log, (std::vector<std::string>{"generic add " + soc, "generic update b", "profile update b",
                                             "generic add t", "timer add t"}));
}

TEST_F(ModelOperationsTest, SharedTimerGoesToEveryProfileAndEveryNewProfileGetsAll) {
    // Shared mode: adding a preferred time updates each profile, in the model's order, before the
    // time's own add is logged.
    ltpv::SetCurrentParameter(Shared());
    ASSERT_EQ(model->Add(*Profile("a")), kOk);
    ASSERT_EQ(model->Add(*Profile("b")), kOk);
    RecordChanges();
    ASSERT_EQ(model->Add(PreferredChargingTimeElement("p")), kOk);
    EXPECT_EQ(log, (std::vector<std::string>{"generic update a", "profile update a", "generic update b",
                                             "profile update b", "generic add p", "time add p"}));

    ASSERT_EQ(model->Add(Timer("t")), kOk);
    ASSERT_EQ(model->Add(*Profile("c")), kOk);  // its own lists are replaced
    for (const char* id : {"a", "b", "c"}) {
        const auto profile = model->Get<ChargingProfileElement>(id);
        EXPECT_EQ(IdsOf(profile->GetChargingTimers()), std::vector<std::string>{"t"}) << id;
        EXPECT_EQ(IdsOf(profile->GetPreferredChargingTimes()), std::vector<std::string>{"p"}) << id;
    }
    // Create does not store the profile, yet already names every shared timer and preferred time.
    const auto created = model->Create<ChargingProfileElement>("d");
    EXPECT_EQ(IdsOf(created->GetChargingTimers()), std::vector<std::string>{"t"});
    EXPECT_EQ(IdsOf(created->GetPreferredChargingTimes()), std::vector<std::string>{"p"});

    // Removing a profile keeps the shared elements.
    ASSERT_EQ(model->Remove<ChargingProfileElement>("a"), kOk);
    EXPECT_EQ(IdsOf<ChargingTimerElement>(*model), std::vector<std::string>{"t"});
}

// Where all profiles share them, a list written to a stored profile names
// every timer (preferred time) of the model or is refused; a new profile's
// list is left to its Add, which replaces it by every one, so that a create
// naming none, or some, is taken and names them all.
TEST_F(ModelOperationsTest, SharedListOfANewProfileIsLeftToItsAdd) {
    ltpv::SetCurrentParameter(Shared());
    ASSERT_EQ(model->Add(*Profile("a")), kOk);
    ASSERT_EQ(model->Add(Timer("t1")), kOk);
    ASSERT_EQ(model->Add(Timer("t2")), kOk);
    ASSERT_EQ(model->Add(PreferredChargingTimeElement("p1")), kOk);
    ASSERT_EQ(model->Add(PreferredChargingTimeElement("p2")), kOk);
    // kind is a null pointer that only carries the element type T. take calls TakeSharedList, and
    // named reads whichever list the property selects.
    const auto check = [this](auto* kind, ChargingProfileElement::Property list, const std::string& second) {
        using T = std::remove_pointer_t<decltype(kind)>;
        const auto take = [this](ChargingProfileElement& profile) { return model->TakeSharedList<T>(profile); };
        const auto named = [list](const ChargingProfileElement& profile) {
            return list == ChargingProfileElement::Property::chargingTimer ? IdsOf(profile.GetChargingTimers())
                                                                           : IdsOf(profile.GetPreferredChargingTimes());
        };
        // The ids in the model's order, which a taken stored list must end up in.
        const std::vector<std::string> all = IdsOf<T>(*model);
        const std::string made = "made";
        for (const bool some : {false, true}) {
            // The same id is reused each round, which works because the profile is removed at the
            // end of the round. An empty or partial list on a profile not yet stored is left as it
            // is by TakeSharedList, and Add then replaces it with all of them.
            auto created = model->Create<ChargingProfileElement>(made);
            created->SetProfileType(ProfileType::locationBased);
            created->ClearProperty(list);
            if (some) {
                ASSERT_TRUE(list == ChargingProfileElement::Property::chargingTimer
                                ? created->AddChargingTimer(second)
                                : created->AddPreferredChargingTime(second));
            }
            EXPECT_EQ(take(*created), kOk) << made;
            EXPECT_EQ(named(*created), some ? std::vector<std::string>{second} : std::vector<std::string>{});
            ASSERT_EQ(model->Add(*created), kOk) << made;
            EXPECT_EQ(named(*model->Get<ChargingProfileElement>(made)), all) << made;
            ASSERT_EQ(model->Remove<ChargingProfileElement>(made), kOk);
        }
        // A copy of the stored profile "a", so edits to it never touch the model. With its list
        // cleared, TakeSharedList refuses it with InvalidValue and the list's property.
        ChargingProfileElement stored(*model->Get<ChargingProfileElement>("a"));
        stored.ClearProperty(list);
        EXPECT_EQ(take(stored), Refused(error_code::Resource::ChargingProfiles, error_code::Reason::InvalidValue,
                                        static_cast<unsigned char>(list)));
        // The full list is written in reverse; taking it keeps every id but puts them in the
        // model's order.
        for (auto id = all.rbegin(); id != all.rend(); ++id) {
            ASSERT_TRUE(list == ChargingProfileElement::Property::chargingTimer ? stored.AddChargingTimer(*id)
                                                                                : stored.AddPreferredChargingTime(*id));
        }
        EXPECT_EQ(take(stored), kOk);
        EXPECT_EQ(named(stored), all);  // the model's order
    };
    check(static_cast<ChargingTimerElement*>(nullptr), ChargingProfileElement::Property::chargingTimer, "t2");
    check(static_cast<PreferredChargingTimeElement*>(nullptr), ChargingProfileElement::Property::preferredChargingTime,
          "p2");
}

TEST_F(ModelOperationsTest, RemovingATimerDropsItFromEveryProfileWithoutProfileNotification) {
    // Shared mode: removing the timer empties both profiles' lists, but the log shows only its
    // control's and its own removal, with no profile update.
    ltpv::SetCurrentParameter(Shared());
    ASSERT_EQ(model->Add(*Profile("a")), kOk);
    ASSERT_EQ(model->Add(*Profile("b")), kOk);
    ASSERT_EQ(model->Add(Timer("t")), kOk);
    const std::string soc = model->Get<ChargingTimerElement>("t")->GetTargetSocElement()->GetID();
    RecordChanges();
    ASSERT_EQ(model->Remove<ChargingTimerElement>("t"), kOk);
    EXPECT_TRUE(model->Get<ChargingProfileElement>("a")->GetChargingTimers().empty());
    EXPECT_TRUE(model->Get<ChargingProfileElement>("b")->GetChargingTimers().empty());
    EXPECT_EQ(log, (std::vector<std::string>{"generic remove " + soc, "generic remove t", "timer remove t"}));
}

TEST_F(ModelOperationsTest, RemovingTheActiveProfileEmptiesTheSettingAndNotifiesItTwice) {
    ltpv::SetCurrentParameter(Unlocked());
    ASSERT_EQ(model->Add(*Profile("base", ProfileType::locationIndependent)), kOk);
    ASSERT_EQ(model->Add(*Profile("a")), kOk);
    ASSERT_EQ(model->Add(*Profile("b")), kOk);
    Activate("a");
    RecordChanges();

    // The locationIndependent profile cannot be removed, and an unknown id is refused; neither
    // refusal notifies anything.
    EXPECT_EQ(model->Remove<ChargingProfileElement>("base"),
              Refused(error_code::Resource::ChargingProfiles, error_code::Reason::BaseprofileDeletionForbidden));
    EXPECT_EQ(model->Remove<ChargingProfileElement>("absent"),
              Refused(error_code::Resource::ChargingProfiles, error_code::Reason::ElementNotFound));
    EXPECT_TRUE(log.empty());

    const auto settings = model->GetSettings();
    const auto profile = model->Get<ChargingProfileElement>("a");
    std::vector<std::string> controls;
    // Two loops, because the switch controls and the value controls have different element types
    // and one braced list needs a single type. Their ids are read before the removal.
    for (const auto& control : {profile->GetAutounlockAcElement(), profile->GetAutounlockDcElement(),
                                profile->GetMaxChargeCurrentElement()}) {
        controls.push_back("generic remove " + control->GetID());
    }
    for (const auto& control :
         {profile->GetMinSocElement(), profile->GetTargetRangeElement(), profile->GetTargetSocElement()}) {
        controls.push_back("generic remove " + control->GetID());
    }
    // Expected order: the six controls' removals, two setting updates, then the profile's own
    // removal.
    ASSERT_EQ(model->Remove<ChargingProfileElement>("a"), kOk);
    std::vector<std::string> expected = controls;
    for (int i = 0; i < 2; ++i) {
        expected.push_back("generic update " + settings->GetID());
        expected.push_back("setting update " + settings->GetID());
    }
    expected.push_back("generic remove a");
    expected.push_back("profile remove a");
    EXPECT_EQ(log, expected);
    // The activeProfile property stays flagged as set, but now resolves to no profile.
    EXPECT_TRUE(settings->IsPropertySet(SettingElement::Property::activeProfile));
    EXPECT_EQ(settings->GetActiveProfile(), nullptr);

    log.clear();
    // "b" was not active, so removing it leaves the setting without an update.
    ASSERT_EQ(model->Remove<ChargingProfileElement>("b"), kOk);
    EXPECT_EQ(log.back(), "profile remove b");
    EXPECT_EQ(std::count(log.begin(), log.end(), "setting update " + settings->GetID()), 0);
}

TEST_F(ModelOperationsTest, PerProfileRemovalTakesTheProfilesTimersAndPreferredTimesFirst) {
    // The timers and preferred time belong to "a". The active profile is cleared and the generic
    // callback dropped, so the log holds only the typed observers' lines.
    ltpv::SetCurrentParameter(Unlocked());
    ASSERT_EQ(model->Add(*Profile("a")), kOk);
    Activate("a");
    ASSERT_EQ(model->Add(Timer("t1")), kOk);
    ASSERT_EQ(model->Add(Timer("t2")), kOk);
    ASSERT_EQ(model->Add(PreferredChargingTimeElement("p")), kOk);
    model->GetSettings()->ClearProperty(SettingElement::Property::activeProfile);
    model->SetGenericChangeCallback(nullptr);
    Observe<ChargingProfileElement>("profile");
    Observe<ChargingTimerElement>("timer");
    Observe<PreferredChargingTimeElement>("time");

    ASSERT_EQ(model->Remove<ChargingProfileElement>("a"), kOk);
    // Per-profile mode: the profile's timers and preferred times are removed and notified first,
    // in the model's order, before the profile itself.
    EXPECT_EQ(log,
              (std::vector<std::string>{"timer remove t1", "timer remove t2", "time remove p", "profile remove a"}));
    EXPECT_TRUE(IdsOf<ChargingTimerElement>(*model).empty());
    EXPECT_TRUE(IdsOf<PreferredChargingTimeElement>(*model).empty());
    // The profile's value controls go with it, and a fresh model holds no value controls of its
    // own.
    EXPECT_TRUE(IdsOf<ValueControlElement>(*model).empty());
}

// Where each timer and preferred time belongs to one profile, a profile may
// not name one that another profile holds: the removal of either would take
// it from the other. Refused with the list's code and nothing changed; one
// that no profile holds may be named, and in shared mode every profile
// names every one anyway.
TEST_F(ModelOperationsTest, ProfileNamingAnotherProfilesTimerIsRefusedPerProfile) {
    for (const bool per_profile : {true, false}) {
        SCOPED_TRACE(per_profile ? "per profile" : "shared");
        Model::Reset();
        model = Model::Instance();
        ltpv::SetCurrentParameter(per_profile ? Unlocked() : Shared());
        // Added while no profile is active, so no profile names "free".
        ASSERT_EQ(model->Add(Timer("free")), kOk);  // no active profile: nobody's
        ASSERT_EQ(model->Add(*Profile("a")), kOk);
        Activate("a");
        ASSERT_EQ(model->Add(Timer("t")), kOk);
        ASSERT_EQ(model->Add(PreferredChargingTimeElement("p")), kOk);
        // Taken before the loop: each refused or undone Add below must leave this snapshot exactly
        // as it was.
        const Snapshot before = Take();
        for (const bool timer : {true, false}) {
            // Created but not stored. In per-profile mode it names the timer or preferred time
            // held by "a".
            auto b = model->Create<ChargingProfileElement>("b");
            b->SetProfileType(ProfileType::locationBased);
            // In shared mode it names every one already.
            ASSERT_TRUE(!per_profile || (timer ? b->AddChargingTimer("t") : b->AddPreferredChargingTime("p")));
            const auto list = timer ? ChargingProfileElement::Property::chargingTimer
                                    : ChargingProfileElement::Property::preferredChargingTime;
            // Per-profile mode: both CanRefer and Add refuse with ReferenceMissing and the list's
            // property. Shared mode: both succeed, and the profile is removed again so the
            // snapshot still matches.
            const Result expected =
                per_profile ? Refused(error_code::Resource::ChargingProfiles, error_code::Reason::ReferenceMissing,
                                      static_cast<unsigned char>(list))
                            : kOk;
            EXPECT_EQ(
                timer ? model->CanRefer<ChargingTimerElement>(*b) : model->CanRefer<PreferredChargingTimeElement>(*b),
                expected);
            EXPECT_EQ(model->Add(*b), expected) << timer;
            if (!per_profile) {
                ASSERT_EQ(model->Remove<ChargingProfileElement>("b"), kOk);
            }
            EXPECT_TRUE(Take() == before) << timer;
        }
        // A profile that names only "free", held by no profile, is accepted in either mode.
        auto c = model->Create<ChargingProfileElement>("c");
        c->SetProfileType(ProfileType::locationBased);
        ASSERT_TRUE(!per_profile || c->AddChargingTimer("free"));
        EXPECT_EQ(model->Add(*c), kOk);
    }
}

// A model stored by an earlier build may hold a timer or preferred time in
// two profiles. Removing one profile keeps what the other still names, and
// a list that goes on naming what its profile holds is taken: only a new
// share is refused.
TEST_F(ModelOperationsTest, ProfileRemovalKeepsWhatAnotherProfileStillNames) {
    // Adding the timers while "a" is active puts them in a's list. b's lists are then written
    // directly on the stored element, skipping Add's checks, so "shared" and "p" end up held by
    // two profiles.
    ltpv::SetCurrentParameter(Unlocked());
    ASSERT_EQ(model->Add(*Profile("a")), kOk);
    ASSERT_EQ(model->Add(*Profile("b")), kOk);
    Activate("a");
    ASSERT_EQ(model->Add(Timer("shared")), kOk);
    ASSERT_EQ(model->Add(Timer("own")), kOk);
    ASSERT_EQ(model->Add(PreferredChargingTimeElement("p")), kOk);
    const auto b = model->Get<ChargingProfileElement>("b");
    ASSERT_TRUE(b->AddChargingTimer("shared"));
    ASSERT_TRUE(b->AddPreferredChargingTime("p"));
    // A copy that names only what b already holds passes CanRefer; once it also names "own", held
    // only by "a", the timer list is refused.
    ChargingProfileElement rewritten(*b);
    EXPECT_EQ(model->CanRefer<ChargingTimerElement>(rewritten), kOk);
    EXPECT_EQ(model->CanRefer<PreferredChargingTimeElement>(rewritten), kOk);
    ASSERT_TRUE(rewritten.AddChargingTimer("own"));
    EXPECT_EQ(model->CanRefer<ChargingTimerElement>(rewritten),
              Refused(error_code::Resource::ChargingProfiles, error_code::Reason::ReferenceMissing, 3));
    // With no active profile and no generic callback, only the typed removals are logged.
    model->GetSettings()->ClearProperty(SettingElement::Property::activeProfile);
    model->SetGenericChangeCallback(nullptr);
    Observe<ChargingTimerElement>("timer");
    Observe<PreferredChargingTimeElement>("time");

    // Only "own" goes. "shared" and "p" stay because b still names them, and b's list still points
    // at the same stored timer.
    ASSERT_EQ(model->Remove<ChargingProfileElement>("a"), kOk);
    EXPECT_EQ(log, std::vector<std::string>{"timer remove own"});
    EXPECT_EQ(IdsOf<ChargingTimerElement>(*model), std::vector<std::string>{"shared"});
    EXPECT_EQ(IdsOf<PreferredChargingTimeElement>(*model), std::vector<std::string>{"p"});
    ASSERT_EQ(b->GetChargingTimers().size(), 1u);
    EXPECT_EQ(b->GetChargingTimers()[0], model->Get<ChargingTimerElement>("shared"));
    ASSERT_EQ(b->GetPreferredChargingTimes().size(), 1u);

    // The shared state survives export and import.
    const auto stored = model->ExportResources();
    ASSERT_TRUE(stored.second);
    Model::Reset();
    model = Model::Instance();
    ASSERT_TRUE(model->ImportResources(stored.first));
    EXPECT_EQ(model->Get<ChargingProfileElement>("b")->GetChargingTimers().size(), 1u);
}

// Ten profiles of three timers and four preferred times (coding 2=0A 65=00
// 66=00): a timer made while no profile is active, and those of a profile
// made from the template whose lists are then written empty and which is
// deleted, round after round, are named by no profile. The model stays
// within 30 and 40 all the same, and never by taking one of them: a new
// profile whose own would take it over the limit is refused with the
// profile's code of too many, timers or preferred times, whichever fill the
// room, and is taken once its lists name unnamed ones instead. No removal is
// ever reported, and a timer one profile dropped and the next one named stays
// with that one.
TEST_F(ModelOperationsTest, ProfileWhoseOwnWouldTakeTheModelOverItsLimitIsRefused) {
    ltpv::Parameter parameter = Unlocked();
    // Ten profiles; timer_limit and time_limit are the model-wide totals this test expects under
    // that set.
    parameter.p_u8MaxChargingProfiles = 10;
    ltpv::SetCurrentParameter(parameter);
    const std::size_t timer_limit = 30;
    const std::size_t time_limit = 40;
    // The template brings three timers and four preferred times with empty ids; Create gives each
    // copy new ids (see CreateCopiesTheBasicProfile...).
    auto basic = Profile("basic");
    for (int i = 0; i < 3; ++i) {
        basic->AddChargingTimer(std::make_shared<ChargingTimerElement>(Timer("")));
    }
    for (int i = 0; i < 4; ++i) {
        basic->AddPreferredChargingTime(std::make_shared<PreferredChargingTimeElement>(""));
    }
    model->SetBasicProfile(basic);
    Observe<ChargingTimerElement>("timer");
    Observe<PreferredChargingTimeElement>("time");
    ASSERT_EQ(model->Add(Timer("made")), kOk);  // no profile active: named by none
    // What a write of both lists as [] leaves: the profile, its elements in the model.
    const auto make_and_empty = [this](const std::string& id) {
        const Result added = model->Add(*model->Create<ChargingProfileElement>(id));
        if (added == kOk) {
            const auto stored = model->Get<ChargingProfileElement>(id);
            stored->ClearChargingTimers();
            stored->ClearPreferredChargingTimes();
        }
        return added;
    };
    // Now the model holds "made" and keeper's three timers, and keeper's four preferred times.
    ASSERT_EQ(make_and_empty("keeper"), kOk);
    const std::vector<std::string> unnamed_timers = IdsOf<ChargingTimerElement>(*model);
    const std::vector<std::string> unnamed_times = IdsOf<PreferredChargingTimeElement>(*model);
    // A timer dropped by one profile and named by the next moves there.
    const std::string moved = unnamed_timers.at(1);
    // Its timer list names only "moved", so it brings no timer of its own; its four preferred
    // times from the template are new.
    auto heir = model->Create<ChargingProfileElement>("heir");
    heir->ClearChargingTimers();
    ASSERT_TRUE(heir->AddChargingTimer(moved));
    ASSERT_EQ(model->Add(*heir), kOk);

    int round = 0;
    for (;; ++round) {
        ASSERT_LT(round, 40) << "never full";
        const std::string id = "round" + std::to_string(round);
        const Result added = make_and_empty(id);
        if (added != kOk) {
            EXPECT_EQ(added, Refused(error_code::Resource::ChargingProfiles, error_code::Reason::TooManyTimers, 3));
            break;
        }
        // Each round adds three timers and four preferred times that stay after the removal, so
        // the totals only grow. The asserts check that they never pass the limits.
        ASSERT_EQ(model->Remove<ChargingProfileElement>(id), kOk);
        ASSERT_LE(IdsOf<ChargingTimerElement>(*model).size(), timer_limit) << round;
        ASSERT_LE(IdsOf<PreferredChargingTimeElement>(*model).size(), time_limit) << round;
    }
    // Round 8 would bring 28 + 3 = 31 timers; the refusal names timers although 40 + 4 preferred
    // times would be over too.
    EXPECT_EQ(round, 8);  // 4 + 8 x 3 = 28 timers, 8 + 8 x 4 = 40 preferred times
    const auto timers = IdsOf<ChargingTimerElement>(*model);
    const auto times = IdsOf<PreferredChargingTimeElement>(*model);
    // The refused round was not stored.
    EXPECT_EQ(model->Get<ChargingProfileElement>("round8"), nullptr);

    // Without timers of its own, the preferred times fill the room.
    auto timerless = model->Create<ChargingProfileElement>("timerless");
    // No timers of its own, but four new preferred times over a full 40: refused with the
    // preferred-times code.
    timerless->ClearChargingTimers();
    EXPECT_EQ(model->Add(*timerless),
              Refused(error_code::Resource::ChargingProfiles, error_code::Reason::TooManyPreferredTimes, 17));
    // Naming unnamed ones makes room: nothing enters, nothing leaves.
    auto named = model->Create<ChargingProfileElement>("named");
    named->ClearChargingTimers();
    named->ClearPreferredChargingTimes();
    // Every list names elements already stored and named by no profile, so nothing is added, and
    // nothing leaves.
    ASSERT_TRUE(named->AddChargingTimer(unnamed_timers.at(0)));
    ASSERT_TRUE(named->AddChargingTimer(unnamed_timers.at(2)));
    ASSERT_TRUE(named->AddPreferredChargingTime(unnamed_times.at(0)));
    ASSERT_EQ(model->Add(*named), kOk);
    EXPECT_EQ(IdsOf<ChargingTimerElement>(*model), timers);
    EXPECT_EQ(IdsOf<PreferredChargingTimeElement>(*model), times);
    EXPECT_EQ(IdsOf(model->Get<ChargingProfileElement>("heir")->GetChargingTimers()), std::vector<std::string>{moved});
    EXPECT_NE(std::find(timers.begin(), timers.end(), "made"), timers.end());
    // Every one made is still there: none was reported removed.
    std::set<std::string> reported;
    // " remove " appears in no line; "timer add " is 10 characters, so the substring is the
    // timer's id.
    for (const std::string& line : log) {
        EXPECT_EQ(line.find(" remove "), std::string::npos) << line;
        if (line.rfind("timer add ", 0) == 0) {
            reported.insert(line.substr(10));
        }
    }
    // Every timer still stored is one that was reported added.
    EXPECT_EQ(reported, std::set<std::string>(timers.begin(), timers.end()));
    // The export still succeeds with all the unnamed elements.
    EXPECT_TRUE(model->ExportResources().second);
}

// A model stored by an earlier build may hold more than the set allows,
// named by no profile. It is imported and kept as stored: a profile that
// brings timers or preferred times of its own is refused, one that brings
// none (its lists empty, or naming stored ones) is taken.
TEST_F(ModelOperationsTest, StoredModelBeyondItsLimitsIsImportedAndKeptWhole) {
    ltpv::SetCurrentParameter(Unlocked());  // 6 x 3 timers, 6 x 4 preferred times
    auto named = Profile("named");
    for (int i = 0; i < 3; ++i) {
        named->AddChargingTimer(std::make_shared<ChargingTimerElement>(Timer("named/t" + std::to_string(i))));
    }
    ASSERT_EQ(model->Add(*named), kOk);
    // GetResource().Add stores directly, without the model's checks: 3 + 40 timers and 40
    // preferred times, far over 18 and 24.
    for (int i = 0; i < 40; ++i) {  // as an earlier build left them
        model->GetResource<ChargingTimerElement>().Add(
            std::make_shared<ChargingTimerElement>(Timer("old/t" + std::to_string(i))));
        model->GetResource<PreferredChargingTimeElement>().Add(
            std::make_shared<PreferredChargingTimeElement>("old/p" + std::to_string(i)));
    }
    const auto stored = model->ExportResources();
    ASSERT_TRUE(stored.second);
    Model::Reset();
    model = Model::Instance();
    // The import takes the over-full model as stored.
    ASSERT_TRUE(model->ImportResources(stored.first));
    const auto timers = IdsOf<ChargingTimerElement>(*model);
    const auto times = IdsOf<PreferredChargingTimeElement>(*model);
    EXPECT_EQ(timers.size(), 43u);
    EXPECT_EQ(times.size(), 40u);

    auto own_timer = Profile("own timer");
    own_timer->AddChargingTimer(std::make_shared<ChargingTimerElement>(Timer("next/t")));
    // Each new timer or preferred time of its own is refused, timers and preferred times each with
    // their code.
    EXPECT_EQ(model->Add(*own_timer),
              Refused(error_code::Resource::ChargingProfiles, error_code::Reason::TooManyTimers, 3));
    auto own_time = Profile("own time");
    own_time->AddPreferredChargingTime(std::make_shared<PreferredChargingTimeElement>("next/p"));
    EXPECT_EQ(model->Add(*own_time),
              Refused(error_code::Resource::ChargingProfiles, error_code::Reason::TooManyPreferredTimes, 17));
    // Profiles that bring nothing new are taken, and the model's elements stay as they are.
    auto naming = Profile("naming");
    ASSERT_TRUE(naming->AddChargingTimer("old/t0"));
    ASSERT_TRUE(naming->AddPreferredChargingTime("old/p0"));
    ASSERT_EQ(model->Add(*naming), kOk);
    ASSERT_EQ(model->Add(*Profile("empty")), kOk);
    EXPECT_EQ(IdsOf<ChargingTimerElement>(*model), timers);
    EXPECT_EQ(IdsOf<PreferredChargingTimeElement>(*model), times);
    EXPECT_EQ(model->Get<ChargingProfileElement>("named")->GetChargingTimers().size(), 3u);
}

// A preferred time's start or end beyond the times of a day (24:00:00, its
// end, is one) is refused (Resource 4, Reason 7, no property), on an add;
// one that an earlier build stored is imported as stored.
TEST_F(ModelOperationsTest, PreferredTimeNoClockShowsIsRefusedButImportedAsStored) {
    ltpv::SetCurrentParameter(Unlocked());
    // Times the element setters accept but the model's Add refuses, as start or as end.
    for (const char* time : {"24:00:01", "24:30:00", "25:00:00", "99:99:99", "12:60:00", "07:30:61"}) {
        for (const bool start : {true, false}) {
            PreferredChargingTimeElement element("");
            ASSERT_TRUE(element.SetStartTime(start ? time : "22:00:00")) << time;
            ASSERT_TRUE(element.SetEndTime(start ? "06:00:00" : time)) << time;
            EXPECT_EQ(model->Add(element),
                      Refused(error_code::Resource::PreferredChargingTimes, error_code::Reason::InvalidValue))
                << time << (start ? " start" : " end");
        }
    }
    EXPECT_TRUE(IdsOf<PreferredChargingTimeElement>(*model).empty());
    // 23:59:59 and 24:00:00 are the largest start and end the model accepts.
    PreferredChargingTimeElement clock("clock");
    clock.SetStartTime("23:59:59");
    clock.SetEndTime("00:00:00");
    ASSERT_EQ(model->Add(clock), kOk);
    PreferredChargingTimeElement midnight("midnight");
    midnight.SetStartTime("22:00:00");
    midnight.SetEndTime("24:00:00");
    ASSERT_EQ(model->Add(midnight), kOk);

    auto old = std::make_shared<PreferredChargingTimeElement>("old");
    old->SetStartTime("24:30:00");
    // Stored directly, without the Add check.
    model->GetResource<PreferredChargingTimeElement>().Add(old);  // as an earlier build stored it
    const auto stored = model->ExportResources();
    ASSERT_TRUE(stored.second);
    Model::Reset();
    model = Model::Instance();
    ASSERT_TRUE(model->ImportResources(stored.first));
    ASSERT_NE(model->Get<PreferredChargingTimeElement>("old"), nullptr);
    // The stored value is read back with a "Z" appended.
    EXPECT_EQ(model->Get<PreferredChargingTimeElement>("old")->GetStartTime(), "24:30:00Z");
}

// The reference goes only after the removal's own notifications, so that
// the next timer's update never comes before the timer's Remove.
TEST_F(ModelOperationsTest, NextTimerLetsGoOfARemovedTimer) {
    // Removing the timer itself, or the active profile that holds it. The model is reset each
    // round, and the registrations are cleared first.
    for (bool with_profile : {false, true}) {
        SCOPED_TRACE(with_profile);
        registrations.clear();
        Model::Reset();
        model = Model::Instance();
        NextTimerOnTheActiveProfilesTimer();
        const auto next = model->GetNextChargingTimers();
        RecordChanges();
        Observe<NextChargingTimerElement>("next");
        log.clear();

        // Generic lines are filtered out below, so only the typed order is checked: the removals
        // and setting updates come first, and the next timer's update comes last.
        ASSERT_EQ(with_profile ? model->Remove<ChargingProfileElement>("a") : model->Remove<ChargingTimerElement>("t"),
                  kOk);
        EXPECT_EQ(next->GetNextChargingTimer(), nullptr);
        std::vector<std::string> observed;
        std::copy_if(log.begin(), log.end(), std::back_inserter(observed),
                     [](const std::string& line) { return line.rfind("generic ", 0) != 0; });
        const std::string setting = "setting update " + model->GetSettings()->GetID();
        const std::string next_update = "next update " + next->GetID();
        const std::vector<std::string> expected =
            with_profile ? std::vector<std::string>{"timer remove t", setting, setting, "profile remove a", next_update}
                         : std::vector<std::string>{"timer remove t", next_update};
        EXPECT_EQ(observed, expected);
        // The export after the removal succeeds, and its text imports again.
        const auto stored = model->ExportResources();
        ASSERT_TRUE(stored.second);
        EXPECT_TRUE(model->ImportResources(stored.first));
    }
}

TEST_F(ModelOperationsTest, CreateWithoutBasicProfileHasOnlyItsId) {
    // Without a basic profile, Create gives a bare profile equal to any other fresh one apart from
    // its id, and does not store it.
    const auto profile = model->Create<ChargingProfileElement>("new");
    EXPECT_EQ(profile->GetID(), "new");
    EXPECT_EQ(*profile, ChargingProfileElement("other"));
    EXPECT_EQ(model->Get<ChargingProfileElement>("new"), nullptr);
}

TEST_F(ModelOperationsTest, CreateCopiesTheBasicProfileWithTheCodingsProfileType) {
    ltpv::Parameter parameter = Unlocked();
    // Coding value 2 makes each created profile navigationBased, while the template keeps its own
    // type.
    parameter.p_u8ProfileType = 2;
    ltpv::SetCurrentParameter(parameter);
    auto basic = Profile("basic", ProfileType::locationIndependent);
    basic->SetCustomName("home");
    basic->AddChargingTimer(std::make_shared<ChargingTimerElement>(Timer("template")));
    model->SetBasicProfile(basic);

    const auto created = model->Create<ChargingProfileElement>("new");
    EXPECT_EQ(created->GetID(), "new");
    EXPECT_EQ(created->GetCustomName(), "home");
    EXPECT_EQ(created->GetProfileType(), ProfileType::navigationBased);
    ASSERT_EQ(created->GetChargingTimers().size(), 1u);
    // The template's timer is copied under a new id.
    EXPECT_NE(created->GetChargingTimers()[0]->GetID(), "template");
    EXPECT_EQ(basic->GetProfileType(), ProfileType::locationIndependent);
}

// The template's times of day were stored before the vehicle's zone offset
// came; a profile made from it carries the offset in force, and the
// template keeps its own.
TEST_F(ModelOperationsTest, CreateGivesTheTemplatesTimesOfDayTheOffsetInForce) {
    auto basic = Profile("basic");
    basic->AddChargingTimer(std::make_shared<ChargingTimerElement>(Timer("template")));
    auto preferred = std::make_shared<PreferredChargingTimeElement>("preferred");
    preferred->SetStartTime("22:00:00");
    preferred->SetEndTime("06:00:00");
    basic->AddPreferredChargingTime(preferred);
    model->SetBasicProfile(basic);
    // Set after SetBasicProfile and cleared right after Create, so the offset reaches only the
    // profile made from the template.
    SetVehicleOffset("+01:00");

    const auto created = model->Create<ChargingProfileElement>("new");
    ClearVehicleOffset();
    ASSERT_EQ(created->GetChargingTimers().size(), 1u);
    EXPECT_EQ(created->GetChargingTimers()[0]->GetDepartureTime(), "07:00:00+01:00");
    ASSERT_EQ(created->GetPreferredChargingTimes().size(), 1u);
    EXPECT_EQ(created->GetPreferredChargingTimes()[0]->GetStartTime(), "22:00:00+01:00");
    EXPECT_EQ(created->GetPreferredChargingTimes()[0]->GetEndTime(), "06:00:00+01:00");
    // The template's time keeps its "Z".
    EXPECT_EQ(basic->GetChargingTimers()[0]->GetDepartureTime(), "07:00:00Z");
}

// A coding value outside the table must not make every new profile
// locationIndependent, which could never be removed.
TEST_F(ModelOperationsTest, CreateMapsAnUnknownCodingProfileTypeToLocationBased) {
    ltpv::Parameter parameter;
    parameter.p_u8ProfileType = 5;
    ltpv::SetCurrentParameter(parameter);
    model->SetBasicProfile(Profile("basic", ProfileType::locationIndependent));
    const auto created = model->Create<ChargingProfileElement>("new");
    // Coding value 5 gives locationBased, and that profile can be stored and removed again.
    EXPECT_EQ(created->GetProfileType(), ProfileType::locationBased);
    ASSERT_EQ(model->Add(*created), kOk);
    EXPECT_EQ(model->Remove<ChargingProfileElement>("new"), kOk);
}

TEST_F(ModelOperationsTest, AddStoresACopyWithControlElementsOfItsOwn) {
    // Add stores a new object equal in value, with control elements of its own: new ids, each
    // stored in the model as a ValueControlElement.
    const auto profile = Profile("a");
    ASSERT_EQ(model->Add(*profile), kOk);
    const auto stored = model->Get<ChargingProfileElement>("a");
    ASSERT_NE(stored, profile);
    EXPECT_EQ(*stored, *profile);
    EXPECT_NE(stored->GetTargetSocElement()->GetID(), profile->GetTargetSocElement()->GetID());
    EXPECT_EQ(model->Get<ValueControlElement>(stored->GetTargetSocElement()->GetID()), stored->GetTargetSocElement());
}

TEST_F(ModelOperationsTest, ValidatorRefusalsComeBackUnchanged) {
    auto profile = Profile("a", ProfileType::locationIndependent);
    profile->SetGpsPosition("48.1;11.5");
    // The validator's code, property included, comes back unchanged from Add.
    EXPECT_EQ(model->Add(*profile),
              Refused(error_code::Resource::ChargingProfiles, error_code::Reason::BaseProfileContainsNoGeoPos, 6));
    auto crowded = Profile("b");
    for (int t = 0; t < 4; ++t) {
        crowded->AddChargingTimer(std::make_shared<ChargingTimerElement>(Timer("t" + std::to_string(t))));
    }
    // Four timers of its own are one too many for a single profile, and the refusal stores none of
    // them.
    EXPECT_EQ(model->Add(*crowded),
              Refused(error_code::Resource::ChargingProfiles, error_code::Reason::TooManyTimers, 3));
    EXPECT_TRUE(IdsOf<ChargingProfileElement>(*model).empty());
    EXPECT_TRUE(IdsOf<ChargingTimerElement>(*model).empty());
}

TEST_F(ModelOperationsTest, CyclicTimerEnteringWithoutVehicleTimeGetsTheFirstMonday) {
    // With no vehicle time, the date counts from 1970-01-01, a Thursday, so the first Monday is
    // 1970-01-05.
    ltpv::SetCurrentParameter(Unlocked());
    ChargingTimerElement timer = Timer("t");
    ASSERT_TRUE(timer.SetCyclicWeekdays(std::vector<std::string>{"monday"}));
    ASSERT_EQ(model->Add(timer), kOk);
    EXPECT_EQ(model->Get<ChargingTimerElement>("t")->GetDepartureDate(), "1970-01-05");
}

TEST_F(ModelOperationsTest, ExportRightAfterInitWritesTheSingleElementsLast) {
    // A fresh model exports only its single elements and their controls: first the next timer's
    // two value indications and its switch control, then the settings, next timers and reset
    // elements.
    const auto stored = model->ExportResources();
    ASSERT_TRUE(stored.second);
    const auto read = StoredElements(stored.first);
    const auto next = model->GetNextChargingTimers();
    EXPECT_EQ(read, (std::vector<std::string>{
                        "valueIndications " + next->GetEstimatedFinishTimeDateElement()->GetID(),
                        "valueIndications " + next->GetEstimatedStartTimeDateElement()->GetID(),
                        "switchControls " + next->GetSkipTimerStateElement()->GetID(),
                        "settings " + model->GetSettings()->GetID(),
                        "nextChargingTimers " + next->GetID(),
                        "resetToFactoryData " + model->GetResetToFactoryData()->GetID(),
                    }));
}

TEST_F(ModelOperationsTest, ExportPutsEveryElementAfterWhatItRefersTo) {
    ltpv::SetCurrentParameter(Unlocked());
    ASSERT_EQ(model->Add(*Profile("a")), kOk);
    Activate("a");
    ASSERT_EQ(model->Add(Timer("t")), kOk);
    ASSERT_EQ(model->Add(PreferredChargingTimeElement("p")), kOk);
    // at gives a record's position, or read.size() when it is absent, which would fail the
    // EXPECT_LT checks.
    const auto read = StoredElements(model->ExportResources().first);
    const auto at = [&read](const std::string& record) {
        return std::find(read.begin(), read.end(), record) - read.begin();
    };
    const auto profile = model->Get<ChargingProfileElement>("a");
    EXPECT_LT(at("valueControls " + profile->GetTargetSocElement()->GetID()),
              at("switchControls " + profile->GetAutounlockAcElement()->GetID()));
    EXPECT_LT(at("preferredChargingTimes p"), at("chargingTimers t"));
    EXPECT_LT(at("chargingTimers t"), at("chargingProfiles a"));
    EXPECT_LT(at("chargingProfiles a"), at("settings " + model->GetSettings()->GetID()));
    // 16 records: the profile and its six controls, the timer and its one control, the preferred
    // time, and the six of a fresh model.
    EXPECT_EQ(read.size(), 3u + 1u + 6u + 1u + 1u + 1u + 3u);
}

TEST_F(ModelOperationsTest, ImportOfTheSingleElementsAloneReplacesThemAndEmptiesTheRest) {
    // The export of a fresh model is kept together with its single elements. A profile is then
    // added to a new model before that text is imported.
    const auto stored = model->ExportResources();
    ASSERT_TRUE(stored.second);
    const auto next = model->GetNextChargingTimers();
    const auto settings = model->GetSettings();
    const auto reset = model->GetResetToFactoryData();
    Model::Reset();
    model = Model::Instance();
    ASSERT_EQ(model->Add(*Profile("a")), kOk);

    // The import removes profile "a" and its controls, and takes the stored single elements with
    // their ids.
    ASSERT_TRUE(model->ImportResources(stored.first));
    EXPECT_TRUE(IdsOf<ChargingProfileElement>(*model).empty());
    EXPECT_TRUE(IdsOf<ValueControlElement>(*model).empty());
    EXPECT_EQ(model->GetNextChargingTimers()->GetID(), next->GetID());
    EXPECT_EQ(model->GetSettings()->GetID(), settings->GetID());
    EXPECT_EQ(model->GetResetToFactoryData()->GetID(), reset->GetID());
    EXPECT_EQ(IdsOf<SwitchControlElement>(*model),
              std::vector<std::string>{model->GetNextChargingTimers()->GetSkipTimerStateElement()->GetID()});

    // The new single elements are forwarded, the old ones no longer.
    RecordChanges();
    // The old reset element is no longer forwarded; the one read from the text is.
    reset->SetResetToFactoryData(ResetToFactoryDataElement::ResetToFactoryData::notOrigin);
    EXPECT_TRUE(log.empty());
    model->GetResetToFactoryData()->SetResetToFactoryData(ResetToFactoryDataElement::ResetToFactoryData::notOrigin);
    EXPECT_EQ(log, std::vector<std::string>{"generic update " + reset->GetID()});
}

TEST_F(ModelOperationsTest, FullModelRoundTripComparesEqual) {
    // The whole model is written, read into a fresh model, written again, and the second text must
    // match the first byte for byte.
    ltpv::SetCurrentParameter(Unlocked());
    FillModel();
    const auto stored = model->ExportResources();
    ASSERT_TRUE(stored.second);
    const Snapshot before = Take();

    Model::Reset();
    model = Model::Instance();
    ASSERT_TRUE(model->ImportResources(stored.first));
    EXPECT_EQ(Take(), before);
    const auto again = model->ExportResources();
    ASSERT_TRUE(again.second);
    EXPECT_EQ(again.first, stored.first);
    // The references resolve to the new model's objects.
    EXPECT_EQ(model->GetSettings()->GetActiveProfile(), model->Get<ChargingProfileElement>("b"));
    EXPECT_EQ(model->GetNextChargingTimers()->GetNextChargingTimer(), model->Get<ChargingTimerElement>("b/t0"));
}

// A failed import leaves everything as it was, the profiles included.
TEST_F(ModelOperationsTest, FailedImportLeavesTheModelAsItWas) {
    // Every kind of element and value is present, so a partial import would change the snapshot.
    ltpv::SetCurrentParameter(Unlocked());
    FillModel();
    const auto good = model->ExportResources().first;

    std::string navigation_based = good;
    const std::string pair = std::string("\x12\x02", 2);  // profileType navigationBased
    // The pair must occur exactly once, so the edit changes that one value and nothing else.
    ASSERT_EQ(std::count_if(good.begin(), good.end() - 1,
                            [&good](const char& c) { return c == '\x12' && (&c)[1] == '\x02'; }),
              1);
    navigation_based[navigation_based.find(pair) + 1] = '\x03';
    // Resealed, so only the changed value can make the import fail.
    const std::string unknown_type = Resealed(navigation_based);

    const std::string body = good.substr(0, good.size() - 16);
    // Each text but "empty" and "damaged trailer" is resealed, so the trailer is right and the
    // content is what must fail.
    const std::vector<std::pair<const char*, std::string>> bad{
        {"empty", ""},
        {"version only", Resealed(std::string(1, '\x01') + std::string(16, '0'))},
        {"damaged trailer", good.substr(0, good.size() - 1) + "x"},
        {"unknown version", Resealed(std::string(1, '\x02') + body.substr(1) + std::string(16, '0'))},
        {"cut short", Resealed(body.substr(0, body.size() - 1) + std::string(16, '0'))},
        {"profile type 3", unknown_type},
    };
    // Taken once; every failed import is compared against it.
    const Snapshot before = Take();
    for (const auto& text : bad) {
        SCOPED_TRACE(text.first);
        EXPECT_FALSE(model->ImportResources(text.second));
        EXPECT_EQ(Take(), before);
    }
}

TEST_F(ModelOperationsTest, ImportRefusesAControlElementHeldTwiceOrAnIdStoredTwice) {
    const auto control = std::make_shared<SwitchControlElement>("shared");
    // Both profiles get the same AC control. The lambda runs as the profile's initializer and
    // returns true.
    const auto make_profile = [](const std::string& id, const std::shared_ptr<SwitchControlElement>& autounlock_ac) {
        return std::make_shared<ChargingProfileElement>(id, [&autounlock_ac](ChargingProfileElement& profile) {
            profile.SetAutounlockAc(autounlock_ac);
            profile.SetAutounlockDc(std::make_shared<SwitchControlElement>(""));
            profile.SetMaxChargeCurrent(std::make_shared<SwitchControlElement>(""));
            profile.SetMinSoc(std::make_shared<ValueControlElement>(""));
            profile.SetTargetRange(std::make_shared<ValueControlElement>(""));
            profile.SetTargetSoc(std::make_shared<ValueControlElement>(""));
            profile.SetProfileType(ProfileType::locationBased);
            return true;
        });
    };
    const auto with_controls = [](const std::shared_ptr<ChargingProfileElement>& profile) {
        return std::vector<std::shared_ptr<const model::Element>>{
            profile->GetAutounlockAcElement(), profile->GetAutounlockDcElement(), profile->GetMaxChargeCurrentElement(),
            profile->GetMinSocElement(),       profile->GetTargetRangeElement(),  profile->GetTargetSocElement()};
    };
    const auto first = make_profile("a", control);
    const auto second = make_profile("b", control);
    // The second profile's AC control is skipped, so the shared control is written once but named
    // by both "a" and "b".
    model::serialize::Serializer::Elements shared = with_controls(first);
    const auto more = with_controls(second);
    shared.insert(shared.end(), more.begin() + 1, more.end());
    shared.push_back(first);
    shared.push_back(second);

    const auto third = make_profile("a", std::make_shared<SwitchControlElement>(""));
    // Two profiles with the id "a", each with controls of its own.
    model::serialize::Serializer::Elements twice = with_controls(first);
    const auto others = with_controls(third);
    twice.insert(twice.end(), others.begin(), others.end());
    twice.push_back(first);
    twice.push_back(third);

    // Both texts are written, yet their imports fail and no profile is stored; the first profile
    // alone imports.
    for (const auto& elements : {shared, twice}) {
        const auto text = StoredText(elements);
        ASSERT_TRUE(text.second);
        EXPECT_FALSE(model->ImportResources(text.first));
        EXPECT_TRUE(IdsOf<ChargingProfileElement>(*model).empty());
    }
    const auto alone = StoredText(with_controls(first));
    EXPECT_TRUE(model->ImportResources(alone.first));
}

// A text without next-timer or setting record keeps the model's own, which
// must not be left with control elements or references the export cannot write.
TEST_F(ModelOperationsTest, KeptSingleElementsStayWhole) {
    // A next timer that points at "t", and an active profile "a".
    NextTimerOnTheActiveProfilesTimer();
    const auto next = model->GetNextChargingTimers();
    const auto settings = model->GetSettings();

    // A text holding only a reset element.
    const auto text = StoredText({std::make_shared<ResetToFactoryDataElement>("r")});
    ASSERT_TRUE(text.second);
    ASSERT_TRUE(model->ImportResources(text.first));
    // The next timer and setting objects are kept, but their references are cleared, since their
    // targets are gone.
    EXPECT_EQ(model->GetNextChargingTimers(), next);
    EXPECT_EQ(model->GetSettings(), settings);
    EXPECT_EQ(next->GetNextChargingTimer(), nullptr);
    EXPECT_EQ(settings->GetActiveProfile(), nullptr);
    // Only the single elements' controls remain: the skip-timer switch and two value indications.
    EXPECT_EQ(IdsOf<SwitchControlElement>(*model), std::vector<std::string>{next->GetSkipTimerStateElement()->GetID()});
    EXPECT_EQ(IdsOf<ValueIndicationElement>(*model).size(), 2u);

    // The kept model exports, and that text imports into a fresh model.
    const auto stored = model->ExportResources();
    ASSERT_TRUE(stored.second);
    Model::Reset();
    model = Model::Instance();
    EXPECT_TRUE(model->ImportResources(stored.first));
}

}  // namespace
}  // namespace charging_management_extended_model
}  // namespace basic_functions
