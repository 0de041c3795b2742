/*
 * Tests the SmartChargingStatisticModel singleton and its stored text. A text is a version byte,
 * then records of a head and property pairs, then a hash trailer over those bytes; the helpers
 * below build these texts by hand. The tests check that an export matches a fixed golden text byte
 * for byte and that export and import round-trip every property. They also check that a damaged
 * text is refused with the model unchanged, that import notifies nobody, that the marker is
 * forwarded as updates, and that Reset detaches observers. A separate readings text is tied to its
 * statistic through that statistic's hash trailer.
 */
#include "BasicFunctions/smart_charging_statistic_model/smart_charging_statistic_model.h"

#include "BasicFunctions/model/model_lambda_observer.h"
#include "BasicFunctions/model/murmur_hash.h"
#include "BasicFunctions/model/observer_reference.h"
#include "BasicFunctions/model/serializer.h"
#include "BasicFunctions/smart_charging_statistic_model/charging_historie_element.h"
#include "BasicFunctions/smart_charging_statistic_model/power_curve_element.h"
#include "BasicFunctions/smart_charging_statistic_model/power_plan_element.h"
#include "BasicFunctions/smart_charging_statistic_model/reset_to_factory_data_element.h"
#include "BasicFunctions/smart_charging_statistic_model/smart_charging_statistic_schema.h"
#include "BasicFunctions/smart_charging_statistic_model/vehicle_reading_element.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace basic_functions {
namespace smart_charging_statistic_model {
namespace {

using model::ModelLambdaObserver;
using model::ObserverCallback;
using model::ObserverReference;
using model::serialize::Serializer;

/// A sealed stored text of the given body (version byte and records).
std::string Sealed(const std::string& body) {
    using namespace model::serialize;
    // The trailer is MurmurHash64A over the whole body with kRecordHashSeed, formatted by
    // FormatHashTrailer and appended. Any change to a body byte therefore changes the trailer.
    return body + FormatHashTrailer(MurmurHash64A(body.data(), body.size(), kRecordHashSeed));
}

/// A record head: type tag, property count, id marker, id of at most 255 bytes.
std::string Head(char tag, char count, const std::string& id) {
    // Five head bytes: tag, count, two zero bytes, then the id length as one char, so ids of more
    // than 255 bytes cannot be built here. The count is one more than the pairs that follow in
    // every use: Head(1, 2, "h") precedes one pair, and Head(4, 1, "cd") precedes none.
    return std::string{tag, count, '\0', '\0', static_cast<char>(id.size())} + id;
}

/// A property pair holding a signed 64-bit value below 256.
std::string Int64Pair(char property, unsigned char value) {
    // The value fills eight bytes, seven zeros then the low byte, with the most significant byte
    // first; one pair is therefore nine bytes and holds only 0 to 255.
    return std::string{property} + std::string(7, '\0') + static_cast<char>(value);
}

// A serializer with only the v1 statistic schema registered, used to write and read texts apart
// from the model.
Serializer StatisticSerializer() {
    Serializer serializer;
    serializer.RegisterSchema(std::make_unique<v1::SmartChargingStatisticSchema>());
    return serializer;
}

class StatisticModelTest : public ::testing::Test {
protected:
    // The model is a process-wide singleton, so resetting both before and after each test keeps
    // one test's elements, marker and observers from reaching the next.
    void SetUp() override { SmartChargingStatisticModel::Reset(); }
    void TearDown() override { SmartChargingStatisticModel::Reset(); }

    static SmartChargingStatisticModel& Model() { return *SmartChargingStatisticModel::Instance(); }
    static model::Resource<ChargingHistorieElement>& Histories() {
        return Model().GetResource<ChargingHistorieElement>();
    }
    // Walks every marker and keeps the id of the last one visited; the result is empty if there is
    // no marker.
    static std::string MarkerId() {
        std::string id;
        Model().EachElement<ResetToFactoryDataElement>([&id](const ResetToFactoryDataElement& m) { id = m.GetID(); });
        return id;
    }
    // Returns the same shared element that was added, so setters called on it afterwards change
    // what the model exports.
    static std::shared_ptr<ChargingHistorieElement> AddHistory(const std::string& id, std::int64_t counter) {
        auto history = std::make_shared<ChargingHistorieElement>(id);
        history->SetChargingHistoryId(counter);
        Histories().Add(history);
        return history;
    }
    static std::vector<std::string> HistoryIds() {
        std::vector<std::string> ids;
        for (const auto& history : Histories().GetAll()) {
            ids.push_back(history->GetID());
        }
        return ids;
    }
};

// The statistic's worked example: one history "ab" and an unset marker "cd".
const std::string kGoldenBody = std::string("\x01", 1) + Head(1, 5, "ab") + std::string("\x01\x00\x13", 3) +
                                "2024-03-01T10:00:00" + Int64Pair(7, 1) + std::string("\x0a\x01", 2) +
                                Int64Pair(13, 80) + Head(4, 1, "cd");

// Body of 57 bytes plus 16 trailer characters gives 73. The literal trailer is first checked
// against the computed one, then the text is compared three ways: as the serializer writes it,
// after the model imports it, and as the model exports it again.
TEST_F(StatisticModelTest, GoldenExport) {
    const std::string golden = kGoldenBody + "c8bfa87a849a8db0";
    ASSERT_EQ(golden.size(), 73u);
    ASSERT_EQ(Sealed(kGoldenBody), golden);

    auto history = std::make_shared<ChargingHistorieElement>("ab");
    history->SetBeginnChargingSession("2024-03-01T10:00:00");
    history->SetChargingHistoryId(1);
    // chargingType is the one property of this record stored as a single byte after its property
    // byte, not as eight bytes like Int64Pair.
    history->SetChargingType(ChargingHistorieElement::ChargingType::ac_charging_active);
    history->SetEndSoc(80);
    const auto written = StatisticSerializer().Serialize({history, std::make_shared<ResetToFactoryDataElement>("cd")});
    EXPECT_TRUE(written.second);
    EXPECT_EQ(written.first, golden);

    ASSERT_TRUE(Model().ImportResources(golden));
    EXPECT_EQ(HistoryIds(), std::vector<std::string>{"ab"});
    EXPECT_TRUE(*Histories().Get("ab") == *history);
    EXPECT_EQ(MarkerId(), "cd");
    const auto exported = Model().ExportResources();
    EXPECT_TRUE(exported.second);
    EXPECT_EQ(exported.first, golden);
}

// A model with no elements but its marker exports the version byte and one tag 4 record, count 1,
// under the generated id. Importing that text after Reset and AddHistory leaves no histories and
// restores the earlier marker id.
TEST_F(StatisticModelTest, NewModelExportsItsMarkerAlone) {
    const std::string id = MarkerId();
    ASSERT_FALSE(id.empty());
    const auto exported = Model().ExportResources();
    ASSERT_TRUE(exported.second);
    EXPECT_EQ(exported.first, Sealed(std::string("\x01", 1) + std::string("\x04\x01\x00", 3) +
                                     std::string{'\0', static_cast<char>(id.size())} + id));

    SmartChargingStatisticModel::Reset();
    AddHistory("h", 1);
    ASSERT_TRUE(Model().ImportResources(exported.first));
    EXPECT_TRUE(HistoryIds().empty()) << "import replaces the collections";
    EXPECT_EQ(MarkerId(), id);
}

// The plan is added before the curve, yet curves are written first. The export order is fixed by
// type: histories in insertion order, then curves, plans and the marker.
TEST_F(StatisticModelTest, ExportOrderIsHistoriesCurvesPlansThenMarker) {
    for (int i = 1; i <= 10; ++i) {
        AddHistory("h" + std::to_string(i), i);
    }
    Model().GetResource<PowerPlanElement>().Add(std::make_shared<PowerPlanElement>("plan"));
    Model().GetResource<PowerCurveElement>().Add(std::make_shared<PowerCurveElement>("curve"));

    const auto exported = Model().ExportResources();
    ASSERT_TRUE(exported.second);
    const auto read = StatisticSerializer().DeSerialize(exported.first);
    ASSERT_TRUE(read.second);
    std::vector<std::string> order;
    for (const auto& element : read.first) {
        order.push_back(element->GetSpecName() + " " + element->GetID());
    }
    std::vector<std::string> expected;
    for (int i = 1; i <= 10; ++i) {
        expected.push_back("chargingHistories h" + std::to_string(i));
    }
    expected.insert(expected.end(), {"powerCurves curve", "powerPlans plan", "resetToFactoryDatas " + MarkerId()});
    EXPECT_EQ(order, expected);
}

// Boundary values and unusual strings must survive export, Reset and import under == (values and
// flags). These include an embedded NUL in the profile name, an empty currency, an empty timestamp
// list and charging type 255.
TEST_F(StatisticModelTest, EveryPropertySurvivesTheRoundTrip) {
    auto history = AddHistory("h", 4294967295);
    history->SetBeginnChargingSession("2024-03-01T10:00:00.123+01:00");
    history->SetChargingAccountName("home");
    history->SetChargingBatteryEnergy(200);
    history->SetChargingComfortEnergy(0);
    history->SetChargingCosts(99.75);
    history->SetChargingEnergySum(17);
    history->SetChargingProfileName(std::string("n\0me", 4));
    history->SetChargingSessionDuration(172800);
    history->SetChargingType(ChargingHistorieElement::ChargingType{255});
    history->SetCurrency("EUR");
    history->SetEndChargingSession("2024-03-01T12:00:00Z");
    history->SetEndSoc(100);
    history->SetSelfEnergy(5);
    history->SetStartSoc(0);
    auto curve = std::make_shared<PowerCurveElement>("c");
    curve->SetChargingHistoryId(3);
    curve->SetChargingPower(-50000);
    curve->SetChargingReason("overload_protection");
    curve->SetCurrency("");
    curve->SetCurrentEnergyCost(1000.0);
    curve->SetPowerLimitInfrastructure(200000);
    curve->SetTimestamp("2024-03-01T10:05:00");
    Model().GetResource<PowerCurveElement>().Add(curve);
    auto plan = std::make_shared<PowerPlanElement>("p");
    plan->SetChargingHistoryId(3);
    plan->SetPlannedPower(std::vector<std::int64_t>(255, 400000));
    plan->SetTimestamp({});
    Model().GetResource<PowerPlanElement>().Add(plan);
    // The marker is reached through its id and changed in place, so the export carries
    // "notOrigin".
    Model().Get<ResetToFactoryDataElement>(MarkerId())->SetResetToFactoryData("notOrigin");

    const auto exported = Model().ExportResources();
    ASSERT_TRUE(exported.second);
    SmartChargingStatisticModel::Reset();
    ASSERT_TRUE(Model().ImportResources(exported.first));

    EXPECT_TRUE(*Histories().Get("h") == *history);
    EXPECT_TRUE(*Model().GetResource<PowerCurveElement>().Get("c") == *curve);
    EXPECT_TRUE(*Model().GetResource<PowerPlanElement>().Get("p") == *plan);
    EXPECT_EQ(Model().Get<ResetToFactoryDataElement>(MarkerId())->GetResetToFactoryDataString(), "notOrigin");
}

// An out-of-range stored value does not fail the import. endSoc 150 is left unset while the record
// still loads, and type 9 fits its byte and is taken.
TEST_F(StatisticModelTest, StoredValuesOutsideTheRangesStayUnset) {
    // endSoc 150; chargingType 9 (no name, fits its byte).
    const std::string text =
        Sealed(std::string("\x01", 1) + Head(1, 3, "h") + Int64Pair(13, 150) + std::string("\x0a\x09", 2));
    ASSERT_TRUE(Model().ImportResources(text));
    const auto history = Histories().Get("h");
    ASSERT_TRUE(history);
    EXPECT_FALSE(history->IsPropertySet(ChargingHistorieElement::Property::endSoc));
    EXPECT_EQ(static_cast<int>(history->GetChargingType()), 9);
    EXPECT_EQ(history->GetChargingTypeString(), "unknown");
}

// A second record with the same id is dropped without failing the import, so endSoc keeps the
// first value, 10.
TEST_F(StatisticModelTest, TwoRecordsOfOneIdKeepTheFirst) {
    const std::string text =
        Sealed(std::string("\x01", 1) + Head(1, 2, "h") + Int64Pair(13, 10) + Head(1, 2, "h") + Int64Pair(13, 20));
    ASSERT_TRUE(Model().ImportResources(text));
    EXPECT_EQ(HistoryIds(), std::vector<std::string>{"h"});
    EXPECT_EQ(Histories().Get("h")->GetEndSoc(), 10);
}

// The session recorder stores its private copy of the running session in
// place of the history's last publication; the model itself is left as it
// was.
TEST_F(StatisticModelTest, TheRunningEntryGoesWithTheExport) {
    AddHistory("closed", 1);
    AddHistory("running", 2)->SetEndSoc(45);
    ChargingHistorieElement running("running");
    running.SetChargingHistoryId(2);
    running.SetEndSoc(47);
    running.SetChargingBatteryEnergy(13);

    // The passed element is written in place of the model's record of the same id, while the model
    // itself still reads 45. The resulting text is still a plain version 1 statistic.
    const auto exported = Model().ExportResources(&running);
    ASSERT_TRUE(exported.second);
    EXPECT_EQ(Histories().Get("running")->GetEndSoc(), 45);
    ASSERT_TRUE(StatisticSerializer().DeSerialize(exported.first).second) << "of version 1";

    SmartChargingStatisticModel::Reset();
    ASSERT_TRUE(Model().ImportResources(exported.first));
    EXPECT_EQ(HistoryIds(), (std::vector<std::string>{"closed", "running"}));
    // After the round trip, "running" equals the passed copy, and the record keeps its position
    // after "closed".
    EXPECT_TRUE(*Histories().Get("running") == running);
}

// A reading: energies of 13 kWh, not charging, under the id of its field.
const std::string kEnergiesRecord =
    Head(5, 3, "chargingCoreInformations") + Int64Pair(3, 13) + std::string("\x0a\x00", 2);
// A reading of endSoc 47 as property 13, stored under the id of its field.
const std::string kSocRecord = Head(5, 2, "chargingExtendedInformations") + Int64Pair(13, 47);

// The vehicle's last readings have a stored text of their own, tied to the
// statistic text they go with (the hash of its bytes), then version 1,
// records of type tag 5, the trailer. Readings tied to another statistic
// are not taken, nor is a text that is no such record.
TEST_F(StatisticModelTest, ReadingsHaveARecordOfTheirOwnTiedToTheirStatistic) {
    using Read = SmartChargingStatisticModel::ReadingsRead;
    auto energies = std::make_shared<VehicleReadingElement>("chargingCoreInformations");
    energies->SetChargingBatteryEnergy(13);
    energies->SetChargingType(ChargingHistorieElement::ChargingType::charging_not_active);
    auto soc = std::make_shared<VehicleReadingElement>("chargingExtendedInformations");
    soc->SetEndSoc(47);
    const std::string statistic = kGoldenBody + "c8bfa87a849a8db0";
    // The tie is the 16-character hash trailer of the statistic text. A readings text is this tie
    // followed by its own sealed body.
    const std::string tie = model::serialize::HashTrailerOf(statistic);
    ASSERT_EQ(tie.size(), 16u);

    const auto exported = SmartChargingStatisticModel::ExportReadings({energies, soc}, statistic);
    ASSERT_TRUE(exported.second);
    EXPECT_EQ(exported.first, tie + Sealed(std::string("\x01", 1) + kEnergiesRecord + kSocRecord));
    // An empty readings list still writes the tie and a sealed body that holds only the version
    // byte.
    EXPECT_EQ(SmartChargingStatisticModel::ExportReadings({}, statistic).first, tie + Sealed(std::string("\x01", 1)));

    SmartChargingStatisticModel::VehicleReadings readings;
    ASSERT_EQ(SmartChargingStatisticModel::ImportReadings(exported.first, statistic, readings), Read::kRead);
    ASSERT_EQ(readings.size(), 2u);
    EXPECT_TRUE(*readings[0] == *energies);
    EXPECT_TRUE(*readings[1] == *soc);

    SmartChargingStatisticModel::VehicleReadings kept{energies};
    // One extra character in the statistic changes its trailer and so the tie; the readings are
    // reported as belonging to another statistic.
    EXPECT_EQ(SmartChargingStatisticModel::ImportReadings(exported.first, statistic + "x", kept),
              Read::kOfAnotherStatistic);
    const auto history = std::string("\x01", 1) + Head(1, 2, "h") + Int64Pair(13, 10);
    // Each of these is unreadable: a history record in place of readings, version 2, a marker
    // record, a body without its trailer, a sealed text without the tie, the tie alone, and an
    // empty string.
    for (const std::string& foreign :
         {tie + Sealed(history), tie + Sealed(std::string("\x02", 1) + kSocRecord),
          tie + Sealed(std::string("\x01", 1) + Head(4, 1, "m")), tie + std::string("\x01", 1) + kSocRecord,
          Sealed(std::string("\x01", 1) + kSocRecord), tie, std::string()}) {
        EXPECT_EQ(SmartChargingStatisticModel::ImportReadings(foreign, statistic, kept), Read::kUnreadable);
    }
    EXPECT_EQ(kept.size(), 1u) << "left as they were";
}

// Earlier builds of this one stored a statistic that held readings as
// version 2: version 1 with the readings after the marker. It is read, the
// readings handed back; every export is of version 1.
TEST_F(StatisticModelTest, AVersionTwoStatisticIsReadWithItsReadings) {
    const std::string stored = Sealed(std::string("\x02", 1) + Head(1, 2, "h") + Int64Pair(7, 3) + Head(4, 1, "cd") +
                                      kEnergiesRecord + kSocRecord);
    SmartChargingStatisticModel::VehicleReadings readings;
    // The readings after the marker come back through the pointer and do not become histories.
    ASSERT_TRUE(Model().ImportResources(stored, &readings));
    EXPECT_EQ(HistoryIds(), std::vector<std::string>{"h"}) << "a reading is no history";
    EXPECT_EQ(MarkerId(), "cd");
    ASSERT_EQ(readings.size(), 2u);
    EXPECT_EQ(readings[0]->GetID(), "chargingCoreInformations");
    EXPECT_EQ(readings[0]->GetChargingBatteryEnergy(), 13);
    EXPECT_EQ(readings[1]->GetEndSoc(), 47);

    // The export drops the readings and writes version 1. Importing a version 1 text empties the
    // readings vector, where a version 2 text had filled it.
    EXPECT_EQ(Model().ExportResources().first,
              Sealed(std::string("\x01", 1) + Head(1, 2, "h") + Int64Pair(7, 3) + Head(4, 1, "cd")));
    ASSERT_TRUE(Model().ImportResources(Model().ExportResources().first, &readings));
    EXPECT_TRUE(readings.empty());
}

// Each damaged text must be refused while the kept history and the marker id stay as they were, so
// a failed import does not half-replace the collections.
TEST_F(StatisticModelTest, DamagedTextsChangeNothing) {
    AddHistory("kept", 1);
    const std::string marker = MarkerId();
    const std::string good_body = std::string("\x01", 1) + Head(1, 2, "h") + Int64Pair(13, 10);
    std::string flipped = Sealed(good_body);
    // Changes one byte of the first head, so the stored trailer no longer matches the body.
    flipped[3] ^= 0x01;
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"type tag 5", Sealed(std::string("\x01", 1) + Head(5, 1, "x"))},
        {"history property 16", Sealed(std::string("\x01", 1) + Head(1, 2, "x") + Int64Pair(16, 1))},
        {"history property 0", Sealed(std::string("\x01", 1) + Head(1, 2, "x") + Int64Pair(0, 1))},
        {"value cut short", Sealed(good_body.substr(0, good_body.size() - 3))},
        {"more pairs announced than stored", Sealed(std::string("\x01", 1) + Head(1, 3, "x") + Int64Pair(13, 10))},
        {"a byte changed", flipped},
        {"trailer missing", good_body},
        {"version 3", Sealed(std::string("\x03", 1) + Head(1, 1, "x"))},
        {"type tag 6 in version 2", Sealed(std::string("\x02", 1) + Head(6, 1, "x"))},
        {"version alone", Sealed(std::string("\x01", 1))},
        {"empty", ""},
    };
    // The cases cover a tag 5 record in a version 1 statistic and property numbers 0 and 16, both
    // outside 1 to 15. They also cover cut or over-announced pairs, a changed byte, a missing
    // trailer, an unknown version and a body holding only the version byte.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(Model().ImportResources(c.text));
        EXPECT_EQ(HistoryIds(), std::vector<std::string>{"kept"});
        EXPECT_EQ(MarkerId(), marker);
    }
}

// Neither the generic callback nor a registered history observer hears anything while a text is
// imported.
TEST_F(StatisticModelTest, ImportNotifiesNobody) {
    std::vector<std::string> calls;
    Model().SetGenericChangeCallback([&calls](ObserverCallback, const std::string& id) { calls.push_back(id); });
    ModelLambdaObserver observer([&calls](const std::string& id, ObserverCallback) { calls.push_back(id); });
    ObserverReference<ChargingHistorieElement> registration(&observer,
                                                            &Model().GetObservable<ChargingHistorieElement>());
    ASSERT_TRUE(Model().ImportResources(kGoldenBody + "c8bfa87a849a8db0"));
    EXPECT_TRUE(calls.empty());
}

// A marker change goes first to the generic callback and then to the observer, both with kind
// value 1 and the marker id.
TEST_F(StatisticModelTest, MarkerChangesAreForwardedAsUpdates) {
    std::vector<std::string> calls;
    Model().SetGenericChangeCallback([&calls](ObserverCallback kind, const std::string& id) {
        calls.push_back("generic " + std::to_string(static_cast<int>(kind)) + " " + id);
    });
    ModelLambdaObserver observer([&calls](const std::string& id, ObserverCallback kind) {
        calls.push_back("observer " + std::to_string(static_cast<int>(kind)) + " " + id);
    });
    ObserverReference<ResetToFactoryDataElement> registration(&observer,
                                                              &Model().GetObservable<ResetToFactoryDataElement>());
    const auto first = Model().Get<ResetToFactoryDataElement>(MarkerId());
    ASSERT_TRUE(first);
    // Get with an unknown id returns a null pointer.
    EXPECT_FALSE(Model().Get<ResetToFactoryDataElement>("other"));

    first->SetResetToFactoryData("notOrigin");
    EXPECT_EQ(calls, (std::vector<std::string>{"generic 1 " + first->GetID(), "observer 1 " + first->GetID()}));

    calls.clear();
    // The import replaces the marker, so changing the old one reaches no one, while changes to the
    // imported "cd" are forwarded as before.
    ASSERT_TRUE(Model().ImportResources(kGoldenBody + "c8bfa87a849a8db0"));
    first->ClearProperty(ResetToFactoryDataElement::Property::resetToFactoryData);
    EXPECT_TRUE(calls.empty()) << "the replaced marker is no longer forwarded";
    Model().Get<ResetToFactoryDataElement>("cd")->SetResetToFactoryData("notOrigin");
    EXPECT_EQ(calls, (std::vector<std::string>{"generic 1 cd", "observer 1 cd"}));
}

// Reset drops the histories and creates a marker with a new id. A registration made before Reset
// hears nothing afterwards, and registering again with the new model's observable works.
TEST_F(StatisticModelTest, ResetGivesAFreshModelAndDetachesObservers) {
    std::vector<std::string> calls;
    ModelLambdaObserver observer([&calls](const std::string& id, ObserverCallback) { calls.push_back(id); });
    ObserverReference<ChargingHistorieElement> registration(&observer,
                                                            &Model().GetObservable<ChargingHistorieElement>());
    AddHistory("h", 1);
    const std::string old_marker = MarkerId();

    SmartChargingStatisticModel::Reset();
    EXPECT_TRUE(HistoryIds().empty());
    EXPECT_NE(MarkerId(), old_marker);
    Model().NotifyObservers<ChargingHistorieElement>(ObserverCallback::Add, "x");
    EXPECT_TRUE(calls.empty());

    ObserverReference<ChargingHistorieElement> again(&observer, &Model().GetObservable<ChargingHistorieElement>());
    Model().NotifyObservers<ChargingHistorieElement>(ObserverCallback::Add, "y");
    EXPECT_EQ(calls, std::vector<std::string>{"y"});
}

// EachElement visits in insertion order, "b" before "a", not sorted by id; Get finds an element by
// its id.
TEST_F(StatisticModelTest, EachElementWalksInInsertionOrder) {
    AddHistory("b", 1);
    AddHistory("a", 2);
    std::vector<std::string> ids;
    Model().EachElement<ChargingHistorieElement>(
        [&ids](const ChargingHistorieElement& history) { ids.push_back(history.GetID()); });
    EXPECT_EQ(ids, (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(Model().Get<ChargingHistorieElement>("a")->GetChargingHistoryId(), 2);
}

}  // namespace
}  // namespace smart_charging_statistic_model
}  // namespace basic_functions
