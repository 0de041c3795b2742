/*
 * Tests the byte format of v1::ChargingManagementExtendedSchema. A record begins with a type tag,
 * a count of entries, an id marker and the id string, followed by propertyId/value pairs. ToStream
 * writes one element as one record. FromStream reads one record back and resolves the ids it
 * references against KnownElements, meaning elements already read from earlier records. Helpers
 * build expected and malformed records byte by byte. The Serializer tests check that a whole list
 * of elements round-trips, including its references.
 */
#include "BasicFunctions/charging_management_extended_model/charging_management_extended_schema.h"

#include "BasicFunctions/charging_management_extended_model/charging_profile_element.h"
#include "BasicFunctions/charging_management_extended_model/charging_timer_element.h"
#include "BasicFunctions/charging_management_extended_model/next_charging_timer_element.h"
#include "BasicFunctions/charging_management_extended_model/preferred_charging_time_element.h"
#include "BasicFunctions/charging_management_extended_model/reset_to_factory_data_element.h"
#include "BasicFunctions/charging_management_extended_model/setting_element.h"
#include "BasicFunctions/charging_management_extended_model/switch_control_element.h"
#include "BasicFunctions/charging_management_extended_model/value_control_element.h"
#include "BasicFunctions/charging_management_extended_model/value_indication_element.h"
#include "BasicFunctions/model/serializer.h"
#include "BasicFunctions/time_model/time_element.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace basic_functions {
namespace charging_management_extended_model {
namespace {

using namespace std::string_literals;
using model::serialize::InputStream;
using model::serialize::KnownElements;
using model::serialize::OutputStream;
using model::serialize::Serializer;
using Schema = v1::ChargingManagementExtendedSchema;

// A string value: 16-bit big-endian length, then the bytes.
std::string Str(const std::string& text) {
    // For example, "ab" becomes bytes 0x00, 0x02, then "ab". Only lengths up to 65535 fit in the
    // two bytes.
    return std::string{static_cast<char>(text.size() >> 8), static_cast<char>(text.size() & 0xff)} + text;
}

std::string Written(const std::shared_ptr<const model::Element>& element) {
    OutputStream out;
    // The check does not stop the test, so the bytes are still returned when writing fails.
    EXPECT_TRUE(Schema().ToStream(element, out));
    return out.Bytes();
}

Schema::Read ReadBack(const std::string& bytes, const KnownElements& known) {
    InputStream in(bytes);
    auto read = Schema().FromStream(in, known);
    // A successful read must use up the whole record, so leftover bytes count as an error. After a
    // failed read the stream may be left anywhere, so it is not checked.
    if (read.second) {
        EXPECT_TRUE(in.AtEnd());
    }
    return read;
}

// The propertyIds of a record whose values are all strings (control
// references and the like), after its head.
std::vector<int> StringPairIds(const std::string& record) {
    std::vector<int> ids;
    // Skips three head bytes and the two-byte id length, then the id. Only the low length byte at
    // index 4 is read, so ids must be shorter than 256. For "\x06\x02\x00\x00\x02st\x01\x00\x02pr"
    // this gives at = 3+2+2 = 7; record[7] is 1, the length is 2, at becomes 12, which is the
    // size, so the result is {1}.
    std::size_t at = 3 + 2 + static_cast<unsigned char>(record[4]);
    while (at < record.size()) {
        ids.push_back(static_cast<unsigned char>(record[at]));
        const std::size_t length =
            static_cast<unsigned char>(record[at + 1]) * 256u + static_cast<unsigned char>(record[at + 2]);
        at += 3 + length;
    }
    return ids;
}

// Compares the Serializer's whole output for one reset element byte for byte, then checks that
// reading it back gives one equal element with the same id.
TEST(ChargingManagementExtendedSchemaTest, ResetElementGivesTheWorkedExample) {
    Serializer serializer;
    ASSERT_TRUE(serializer.RegisterSchema(std::make_unique<Schema>()));
    const auto reset = std::make_shared<ResetToFactoryDataElement>("ab");
    // Setting one property makes the record carry one pair after the id.
    reset->SetResetToFactoryData(ResetToFactoryDataElement::ResetToFactoryData::notOrigin);

    const auto text = serializer.Serialize({reset});
    ASSERT_TRUE(text.second);
    EXPECT_EQ(text.first,
              "\x01\x05\x02\x00\x00\x02"
              "ab\x01\x01"
              "5c2df30905b6be2e"s);

    const auto read = serializer.DeSerialize(text.first);
    ASSERT_TRUE(read.second);
    ASSERT_EQ(read.first.size(), 1u);
    const auto back = std::dynamic_pointer_cast<ResetToFactoryDataElement>(read.first[0]);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetID(), "ab");
    EXPECT_EQ(*back, *reset);
}

TEST(ChargingManagementExtendedSchemaTest, SettingRecordBytesAndItsReference) {
    const auto profile = std::make_shared<ChargingProfileElement>("pr");
    const auto setting = std::make_shared<SettingElement>("st");
    setting->SetActiveProfile(profile);
    // The count 2 covers the id and the activeProfile pair 1, whose value is the referenced id
    // "pr".
    const std::string record = "\x06\x02\x00\x00\x02st\x01\x00\x02pr"s;
    EXPECT_EQ(Written(setting), record);

    // A reference only resolves to a known element of the right type. With no known elements, or
    // with "pr" naming a timer, the read fails.
    EXPECT_FALSE(ReadBack(record, {}).second);
    EXPECT_FALSE(ReadBack(record, {{"pr", std::make_shared<ChargingTimerElement>("pr")}}).second);
    const auto read = ReadBack(record, {{"pr", profile}});
    ASSERT_TRUE(read.second);
    EXPECT_EQ(std::static_pointer_cast<SettingElement>(read.first)->GetActiveProfile(), profile);
}

TEST(ChargingManagementExtendedSchemaTest, SettingWithoutOrWithAnEmptyActiveProfile) {
    const auto setting = std::make_shared<SettingElement>("st");
    // While activeProfile is unset the count is 1 and no pair is written.
    EXPECT_EQ(Written(setting), "\x06\x01\x00\x00\x02st"s);

    // Setting nullptr marks the property set, so the record carries pair 1 with an empty id. This
    // reads back as set with a null profile.
    setting->SetActiveProfile(nullptr);
    const std::string record = Written(setting);
    EXPECT_EQ(record, "\x06\x02\x00\x00\x02st\x01\x00\x00"s);
    const auto read = ReadBack(record, {});
    ASSERT_TRUE(read.second);
    const auto back = std::static_pointer_cast<SettingElement>(read.first);
    EXPECT_TRUE(back->IsPropertySet(SettingElement::Property::activeProfile));
    EXPECT_EQ(back->GetActiveProfile(), nullptr);
}

// Owned controls are written as id references even on fresh elements. A profile has count 7 (the
// id plus six references), a timer has count 2 with its targetSoc at 9, and a next timer has count
// 4.
TEST(ChargingManagementExtendedSchemaTest, OwnedControlReferencesAreAlwaysWritten) {
    const auto profile = std::make_shared<ChargingProfileElement>("p");
    const std::string profile_record = Written(profile);
    EXPECT_EQ(profile_record[0], 1);
    EXPECT_EQ(profile_record[1], 7);
    EXPECT_EQ(StringPairIds(profile_record), (std::vector<int>{1, 2, 14, 15, 20, 21}));

    const std::string timer_record = Written(std::make_shared<ChargingTimerElement>("t"));
    EXPECT_EQ(timer_record.substr(0, 2), "\x02\x02"s);
    EXPECT_EQ(StringPairIds(timer_record), std::vector<int>{9});

    const std::string next_record = Written(std::make_shared<NextChargingTimerElement>("n"));
    EXPECT_EQ(next_record.substr(0, 2), "\x03\x04"s);
    EXPECT_EQ(StringPairIds(next_record), (std::vector<int>{1, 2, 4}));
}

// The controls of a profile as earlier records would give them.
KnownElements ControlsOf(const ChargingProfileElement& profile) {
    // Keys each of the profile's six owned controls by its id, so FromStream can resolve the
    // references in the profile record.
    KnownElements known;
    for (const std::shared_ptr<model::Element>& control : std::vector<std::shared_ptr<model::Element>>{
             profile.GetAutounlockAcElement(), profile.GetAutounlockDcElement(), profile.GetMaxChargeCurrentElement(),
             profile.GetMinSocElement(), profile.GetTargetRangeElement(), profile.GetTargetSocElement()}) {
        known[control->GetID()] = control;
    }
    return known;
}

TEST(ChargingManagementExtendedSchemaTest, EmptyTimerListIsWrittenAndReadsBackUnmarked) {
    auto profile = std::make_shared<ChargingProfileElement>("p");
    // Adding and then removing a timer leaves the timer list set but empty, which raises the count
    // from 7 to 8.
    ASSERT_TRUE(profile->AddChargingTimer(std::make_shared<ChargingTimerElement>("t")));
    ASSERT_TRUE(profile->RemoveChargingTimer("t"));
    const std::string record = Written(profile);
    EXPECT_EQ(record[1], 8);
    EXPECT_NE(record.find("\x03\x00\x0e\x00"s), std::string::npos);  // pair 3 with no ids, then pair 14

    const auto read = ReadBack(record, ControlsOf(*profile));
    ASSERT_TRUE(read.second);
    const auto back = std::static_pointer_cast<ChargingProfileElement>(read.first);
    // The empty list reads back empty, and the property is no longer marked set.
    EXPECT_TRUE(back->GetChargingTimers().empty());
    EXPECT_FALSE(back->IsPropertySet(ChargingProfileElement::Property::chargingTimer));
}

TEST(ChargingManagementExtendedSchemaTest, ElementOfAnotherModelIsNotWritten) {
    OutputStream out;
    // Elements of another model and null pointers are refused, and nothing reaches the stream.
    EXPECT_FALSE(Schema().ToStream(std::make_shared<time_model::TimeElement>(), out));
    EXPECT_FALSE(Schema().ToStream(std::shared_ptr<const model::Element>(), out));
    EXPECT_EQ(out.Size(), 0u);
}

// Every element type with every property set writes and reads back equal,
// its references resolved to the very elements written before it.
TEST(ChargingManagementExtendedSchemaTest, EveryTypeRoundTripsWithEveryProperty) {
    auto timer = std::make_shared<ChargingTimerElement>("t");
    // The list with a repeated name is still expected to compare equal after reading back.
    timer->SetCyclicWeekdays(std::vector<std::string>{"friday", "monday", "friday"});
    timer->SetDepartureDate("2024-02-30");
    timer->SetDepartureTime("06:45:00");
    timer->SetIsChargingOptionActivated(true);
    timer->SetIsClimatingOptionActivated(true);
    timer->SetIsCyclic(true);
    timer->SetIsTimerActivated(true);
    timer->SetRestrictionReason(ChargingTimerElement::RestrictionReason::initializing);
    timer->GetTargetSocElement()->SetCurrentValue(80);
    timer->GetTargetSocElement()->SetUnitDistance(ValueControlElement::UnitDistance::miles);
    timer->GetTargetSocElement()->SetRestrictionReason(ValueControlElement::RestrictionReason::calculating);
    timer->GetTargetSocElement()->SetResolution(5);

    auto time = std::make_shared<PreferredChargingTimeElement>("pt");
    time->SetStartTime("22:00:00");
    time->SetEndTime("06:00:00");
    time->SetIsActivated(true);

    auto profile = std::make_shared<ChargingProfileElement>("p");
    profile->AddChargingTimer(timer);
    profile->AddPreferredChargingTime(time);
    // 65535 is the longest text that the two-byte length prefix can hold.
    profile->SetCustomName(std::string(65535, 'n'));
    profile->SetElectricityTariffId("tariff");
    profile->SetGpsPosition("48.1;11.5");
    profile->SetGpsRadius(1000);
    // Sets each boolean flag through a member pointer, so every one of them is covered by the
    // comparison.
    for (const auto setter :
         {&ChargingProfileElement::SetIsChargingTimersTemporarilyDisabled,
          &ChargingProfileElement::SetIsExternalServiceUsed, &ChargingProfileElement::SetIsOwnCurrentUsed,
          &ChargingProfileElement::SetIsPreferredChargingUsed, &ChargingProfileElement::SetIsProfileToBeActivated,
          &ChargingProfileElement::SetIsSmartChargingUsed}) {
        ((*profile).*setter)(true);
    }
    profile->SetAutounlockAc(SwitchControlElement::SwitchValue::onOnce);
    profile->SetMaxChargeCurrent(SwitchControlElement::SwitchValue::max);
    profile->SetMinSoc(20);
    profile->SetPostalAddress("Main Street 1");
    profile->SetProfileType(ChargingProfileElement::ProfileType::navigationBased);
    profile->SetRestrictionReason(ChargingProfileElement::RestrictionReason::initializing);

    auto next = std::make_shared<NextChargingTimerElement>("n");
    next->SetNextChargingTimer(timer);
    next->SetEstimatedFinishTimeDate("2024-05-01T06:30:00.500+02:00");
    next->GetEstimatedStartTimeDateElement()->SetCurrentValue(3000);
    next->GetEstimatedStartTimeDateElement()->SetMinValue(1);
    next->GetEstimatedStartTimeDateElement()->SetMaxValue(2);
    next->SetSkipTimerState(SwitchControlElement::SwitchValue::timerSkipped);
    next->SetTargetReachable(NextChargingTimerElement::TargetReachable::notReachable);
    next->GetSkipTimerStateElement()->SetRestrictionReason(SwitchControlElement::RestrictionReason::initializing);

    auto setting = std::make_shared<SettingElement>("s");
    setting->SetActiveProfile(profile);
    auto reset = std::make_shared<ResetToFactoryDataElement>("r");
    reset->SetResetToFactoryData(ResetToFactoryDataElement::ResetToFactoryData::notOrigin);

    // Every element comes after the elements it references. The read list keeps this order: index
    // 0 is targetSoc, 1 the timer, 2 the preferred time, 3 to 8 the six profile controls, 9 the
    // profile, 10 to 12 the next timer's controls, 13 the next timer, 14 the setting and 15 the
    // reset.
    Serializer::Elements elements{timer->GetTargetSocElement(), timer, time};
    for (const auto& known : ControlsOf(*profile)) {
        elements.push_back(known.second);
    }
    elements.insert(elements.end(),
                    {profile, next->GetEstimatedFinishTimeDateElement(), next->GetEstimatedStartTimeDateElement(),
                     next->GetSkipTimerStateElement(), next, setting, reset});
    Serializer serializer;
    serializer.RegisterSchema(std::make_unique<Schema>());
    const auto text = serializer.Serialize(elements);
    ASSERT_TRUE(text.second);
    const auto read = serializer.DeSerialize(text.first);
    ASSERT_TRUE(read.second);
    ASSERT_EQ(read.first.size(), elements.size());

    const auto back = [&read](std::size_t index) { return read.first[index]; };
    EXPECT_EQ(*std::static_pointer_cast<ChargingTimerElement>(back(1)), *timer);
    EXPECT_EQ(*std::static_pointer_cast<PreferredChargingTimeElement>(back(2)), *time);
    const auto profile_back = std::static_pointer_cast<ChargingProfileElement>(back(9));
    EXPECT_EQ(*profile_back, *profile);
    // References must resolve to the elements that were read earlier, by identity, not merely to
    // equal copies.
    EXPECT_EQ(profile_back->GetChargingTimers()[0], back(1));
    // The profile's targetSoc is looked up by pointer among the read elements, which shows it was
    // linked to the control read earlier.
    const auto soc = std::find(read.first.begin(), read.first.end(), profile_back->GetTargetSocElement());
    ASSERT_NE(soc, read.first.end());
    EXPECT_EQ((*soc)->GetID(), profile->GetTargetSocElement()->GetID());
    const auto next_back = std::static_pointer_cast<NextChargingTimerElement>(back(13));
    EXPECT_EQ(*next_back, *next);
    EXPECT_EQ(next_back->GetNextChargingTimer(), back(1));
    const auto setting_back = std::static_pointer_cast<SettingElement>(back(14));
    EXPECT_EQ(*setting_back, *setting);
    EXPECT_EQ(setting_back->GetActiveProfile(), profile_back);
    EXPECT_EQ(*std::static_pointer_cast<ResetToFactoryDataElement>(back(15)), *reset);
    // What was read is written again byte for byte.
    EXPECT_EQ(serializer.Serialize(Serializer::Elements(read.first.begin(), read.first.end())).first, text.first);
}

// Elements that the record texts below may refer to.
KnownElements KnownForRecords() {
    // The switch ids s1 to s3, the value ids v1 to v3 and the timer id t are what the hand-built
    // records reference. ProfileRecord uses the first six with their matching types.
    return {{"s1", std::make_shared<SwitchControlElement>("s1")}, {"s2", std::make_shared<SwitchControlElement>("s2")},
            {"s3", std::make_shared<SwitchControlElement>("s3")}, {"v1", std::make_shared<ValueControlElement>("v1")},
            {"v2", std::make_shared<ValueControlElement>("v2")},  {"v3", std::make_shared<ValueControlElement>("v3")},
            {"t", std::make_shared<ChargingTimerElement>("t")}};
}

// A profile record "p" with its six owned controls and the extra pairs.
std::string ProfileRecord(const std::string& extra_pairs = "", int extra_count = 0) {
    // The count is 7 for the id plus six owned references, and each extra pair adds one. Pairs 1,
    // 2 and 14 name switch controls; pairs 15, 20 and 21 name value controls.
    return "\x01"s + static_cast<char>(7 + extra_count) + "\x00"s + Str("p") + "\x01"s + Str("s1") + "\x02"s +
           Str("s2") + "\x0e"s + Str("s3") + "\x0f"s + Str("v1") + "\x14"s + Str("v2") + "\x15"s + Str("v3") +
           extra_pairs;
}

TEST(ChargingManagementExtendedSchemaTest, RecordsThatCannotBeRead) {
    const std::string eight_bytes(8, '\0');
    // Each entry is a label and a record that FromStream must refuse. The label is shown through
    // SCOPED_TRACE when a record is wrongly accepted.
    const std::vector<std::pair<const char*, std::string>> bad{
        {"typeTag 0", "\x00\x01\x00"s + Str("x")},
        {"typeTag 10", "\x0a\x01\x00"s + Str("x")},
        {"no typeTag", ""},
        {"id marker 1", "\x05\x01\x01"s + Str("x")},
        {"id cut short", "\x05\x01\x00\x00\x05"s + "ab"},
        {"pair missing", "\x05\x02\x00"s + Str("x")},
        {"value missing", "\x05\x02\x00"s + Str("x") + "\x01"s},
        {"value control propertyId 7", "\x08\x02\x00"s + Str("v") + "\x07"s + eight_bytes},
        {"propertyId 0", "\x08\x02\x00"s + Str("v") + "\x00"s + eight_bytes},
        {"propertyId 64", "\x05\x02\x00"s + Str("r") + "\x40\x01"s},
        {"propertyId 255", "\x09\x02\x00"s + Str("i") + "\xff"s + eight_bytes},
        {"profile propertyId 22", ProfileRecord("\x16\x00"s, 1)},
        {"profile type 3", ProfileRecord("\x12\x03"s, 1)},
        {"owned control empty", "\x02\x02\x00"s + Str("t2") + "\x09"s + Str("")},
        {"owned control missing", "\x02\x01\x00"s + Str("t2")},
        {"owned control of another type", "\x02\x02\x00"s + Str("t2") + "\x09"s + Str("s1")},
        {"profile without targetSoc", ProfileRecord().substr(0, ProfileRecord().size() - 5).replace(1, 1, "\x06")},
        {"timer reference unknown", ProfileRecord("\x03\x01"s + Str("later"), 1)},
        {"timer reference to a control", ProfileRecord("\x03\x01"s + Str("v1"), 1)},
        {"next timer reference unknown", "\x03\x05\x00"s + Str("n") + "\x01"s + Str("i1") + "\x02"s + Str("i2") +
                                             "\x03"s + Str("gone") + "\x04"s + Str("s1")},
    };
    KnownElements known = KnownForRecords();
    // The next-timer record below references i1 and i2 as value indication elements.
    known["i1"] = std::make_shared<ValueIndicationElement>("i1");
    known["i2"] = std::make_shared<ValueIndicationElement>("i2");
    for (const auto& record : bad) {
        SCOPED_TRACE(record.first);
        EXPECT_FALSE(ReadBack(record.second, known).second);
    }
    // Control cases: profile type 2 is accepted where 3 is refused, and an owned control naming
    // value control v1 is accepted where switch s1 is refused.
    EXPECT_TRUE(ReadBack(ProfileRecord("\x12\x02"s, 1), known).second);
    EXPECT_TRUE(ReadBack("\x02\x02\x00"s + Str("t2") + "\x09"s + Str("v1"), known).second);
}

TEST(ChargingManagementExtendedSchemaTest, EmptyIdInAReferenceListNamesNoElement) {
    const KnownElements known = KnownForRecords();
    // The list pair holds three ids. The empty ids are skipped, so only "t" is resolved.
    const auto read = ReadBack(ProfileRecord("\x03\x03"s + Str("") + Str("t") + Str(""), 1), known);
    ASSERT_TRUE(read.second);
    const auto timers = std::static_pointer_cast<ChargingProfileElement>(read.first)->GetChargingTimers();
    ASSERT_EQ(timers.size(), 1u);
    // The resolved timer is the known element itself, not a copy of it.
    EXPECT_EQ(timers[0], known.at("t"));
}

TEST(ChargingManagementExtendedSchemaTest, ValuesASetterRefusesLeaveThePropertyUnset) {
    // switchValue 9 is no value; weekday "Monday" is no name; radius 1001 is too far.
    const auto switch_read = ReadBack("\x07\x03\x00"s + Str("s") + "\x01\x02\x02\x09"s, {});
    ASSERT_TRUE(switch_read.second);
    const auto control = std::static_pointer_cast<SwitchControlElement>(switch_read.first);
    EXPECT_TRUE(control->IsPropertySet(SwitchControlElement::Property::restrictionReason));
    EXPECT_FALSE(control->IsPropertySet(SwitchControlElement::Property::switchValue));

    const auto timer_read =
        ReadBack("\x02\x03\x00"s + Str("t") + "\x01\x01"s + Str("Monday") + "\x09"s + Str("v1"), KnownForRecords());
    ASSERT_TRUE(timer_read.second);
    EXPECT_FALSE(std::static_pointer_cast<ChargingTimerElement>(timer_read.first)
                     ->IsPropertySet(ChargingTimerElement::Property::cyclicWeekdays));

    // Pair 7 carries an 8-byte value; the record is accepted, but the radius that the setter
    // refuses stays unset.
    const auto profile_read = ReadBack(ProfileRecord("\x07\x00\x00\x00\x00\x00\x00\x03\xe9"s, 1), KnownForRecords());
    ASSERT_TRUE(profile_read.second);
    EXPECT_FALSE(std::static_pointer_cast<ChargingProfileElement>(profile_read.first)
                     ->IsPropertySet(ChargingProfileElement::Property::gpsRadius));
}

}  // namespace
}  // namespace charging_management_extended_model
}  // namespace basic_functions
