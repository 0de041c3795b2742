/*
 * Exercises charging timers, the next-charging-timer object and preferred charging times of the
 * ChargingManagementExtended loopback through requests and through the model. TimerObjectsTest
 * adds a model lookup run through OnWorker and a path helper to the CmeLoopback fixture. Expected
 * JSON uses {name} placeholders that Fill resolves from ids collected on the worker. The tests
 * cover reads at expansion levels 0 to 2, field checks in body order, refusal of dates and clock
 * times outside the calendar or the day, and what the stored listing keeps when a reference
 * vanishes.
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
using cme_loopback::kTimers;
using cme_loopback::Model;
using cme_loopback::SameJson;
namespace model = cme_loopback::model;
using Timer = model::ChargingTimerElement;
using Next = model::NextChargingTimerElement;

const char* const kNext = "/ChargingManagementExtended/nextChargingTimers";
const char* const kTimes = "/ChargingManagementExtended/preferredChargingTimes";

// These are the reference forms of a timer and of its targetSoc control, shared by the timer and
// next-timer templates. {t} and {tsoc} are filled from the ids map.
const char* const kTimerSelf =
    R"("id":"{t}","name":"ChargingTimerObject","uri":"/ChargingManagementExtended/chargingTimers/{t}")";
const char* const kTimerSoc =
    R"("id":"{tsoc}","name":"ValueControlObject","uri":"/ChargingManagementExtended/valueControls/{tsoc}")";

class TimerObjectsTest : public cme_loopback::CmeLoopback {
protected:
    // Runs the lookup on the worker and returns the pointer for checks on the test thread.
    std::shared_ptr<Timer> StoredTimer(const std::string& id) {
        std::shared_ptr<Timer> found;
        OnWorker([&] { found = Model::Instance()->Get<Timer>(id); });
        return found;
    }

    std::string TimerPath(const std::string& id) const { return std::string(kTimers) + "/" + id; }
};

TEST_F(TimerObjectsTest, TimerReadAtEachExpansionLevel) {
    // The read shows how values are normalised: the departure time drops its .250 fraction, the
    // weekdays keep the duplicate sunday in the order given, and departureDate appears although
    // the body gives none.
    const std::string id = Create(
        kTimers, R"({"departureTime":"07:30:00.250Z","isCyclic":true,"cyclicWeekdays":["sunday","monday","sunday"],)"
                 R"("isTimerActivated":false})");
    std::map<std::string, std::string> ids{{"t", id}};
    OnWorker([&] {
        const auto stored = Model::Instance()->Get<Timer>(id);
        // The date is taken from the model rather than predicted, because the create body did not
        // set it.
        ids["date"] = stored->GetDepartureDate();
        const auto soc = stored->GetTargetSocElement();
        soc->SetMaxValue(100);
        soc->SetCurrentValue(80);
        ids["tsoc"] = soc->GetID();
    });
    // The targetSoc reference stays open at the end of this text, so each case closes it itself.
    // Level 0 closes it bare, while levels 1 and 2 both add currentValue 80 and maxValue 100.
    const std::string fields =
        R"(,"cyclicWeekdays":["sunday","monday","sunday"],"departureDate":"{date}","departureTime":"07:30:00Z",)"
        R"("isCyclic":true,)"
        R"("isTimerActivated":false,"targetSoc":{)" +
        std::string(kTimerSoc);
    const struct {
        const char* expand;
        std::string text;
    } cases[] = {
        {"", "{" + std::string(kTimerSelf) + fields + "}}"},
        {"?$expand=1", "{" + std::string(kTimerSelf) + fields + R"(,"currentValue":80,"maxValue":100}})"},
        {"?$expand=2", "{" + std::string(kTimerSelf) + fields + R"(,"currentValue":80,"maxValue":100}})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Read(TimerPath(id) + c.expand), Fill(c.text, ids)) << c.expand;
    }
    EXPECT_TRUE(SameJson(Stored(*timers, id), Fill(cases[0].text, ids))) << Stored(*timers, id);

    // An unset property is neither written nor listed as a field.
    OnWorker([&] { Model::Instance()->Get<Timer>(id)->ClearProperty(Timer::Property::departureDate); });
    EXPECT_EQ(Read(TimerPath(id)).find("\"departureDate\""), std::string::npos);
}

TEST_F(TimerObjectsTest, TimerWritesAreCheckedFieldByFieldInRequestOrder) {
    const std::string id =
        Create(kTimers, R"({"departureTime":"07:30:00","isCyclic":true,"cyclicWeekdays":["monday"]})");
    // The cases run in order on one timer, so weekdays and time carry over from the last accepted
    // write. Non-string entries are dropped and nested arrays or objects are walked for their
    // strings: [1,2,true] yields an empty list, and [["tuesday"],{"x":"wednesday"}] yields tuesday
    // then wednesday. Weekdays are case sensitive, so Monday is refused. Time with fractional
    // seconds stores as 08:15:00Z, while 08:15 alone is refused. With two bad fields, the one
    // earlier in the body decides the error.
    const struct {
        const char* body;
        std::string answer;  // empty: accepted
        std::vector<std::string> weekdays;
        const char* time;
    } cases[] = {
        {R"({"cyclicWeekdays":[]})", "", {}, "07:30:00Z"},
        {R"({"cyclicWeekdays":["friday","monday","friday"]})", "", {"friday", "monday", "friday"}, "07:30:00Z"},
        {R"({"cyclicWeekdays":["Monday"]})", Error(2, 2, 7, 1), {"friday", "monday", "friday"}, "07:30:00Z"},
        {R"({"cyclicWeekdays":[1,2,true]})", "", {}, "07:30:00Z"},
        {R"({"cyclicWeekdays":[["tuesday"],{"x":"wednesday"}]})", "", {"tuesday", "wednesday"}, "07:30:00Z"},
        {R"({"departureTime":"08:15:00.123Z"})", "", {"tuesday", "wednesday"}, "08:15:00Z"},
        {R"({"departureTime":"08:15"})", Error(2, 2, 7, 3), {"tuesday", "wednesday"}, "08:15:00Z"},
        {R"({"departureDate":"2030-1-05"})", Error(2, 2, 7, 2), {"tuesday", "wednesday"}, "08:15:00Z"},
        {R"({"departureDate":"x","departureTime":"y"})", Error(2, 2, 7, 2), {"tuesday", "wednesday"}, "08:15:00Z"},
        {R"({"departureTime":"y","departureDate":"x"})", Error(2, 2, 7, 3), {"tuesday", "wednesday"}, "08:15:00Z"},
        // Fields of another JSON type than the table reads.
        {R"({"isCyclic":"yes"})", Error(2, 2, 7, 6), {"tuesday", "wednesday"}, "08:15:00Z"},
        {R"({"departureDate":20300105})", Error(2, 2, 7, 2), {"tuesday", "wednesday"}, "08:15:00Z"},
        {R"({"cyclicWeekdays":"monday"})", Error(2, 2, 7, 1), {"tuesday", "wednesday"}, "08:15:00Z"},
        {R"({"isTimerActivated":true})", "", {"tuesday", "wednesday"}, "08:15:00Z"},
    };
    for (const auto& c : cases) {
        const auto answer = Send("PUT", TimerPath(id), c.body);
        test_support::ExpectAnswer(answer, c.answer, c.body);
        const auto stored = StoredTimer(id);
        ASSERT_TRUE(stored);
        // Comparing the whole vector checks both the order and the duplicates of the weekdays.
        EXPECT_EQ(stored->GetCyclicWeekdays(), c.weekdays) << c.body;
        EXPECT_EQ(stored->GetDepartureTime(), c.time) << c.body;
    }
    // The last write changed one property and kept the others.
    const auto stored = StoredTimer(id);
    // isCyclic has been true since the create, because every write since then left it out.
    EXPECT_TRUE(stored->IsTimerActivated());
    EXPECT_TRUE(stored->IsCyclic());
    const std::string text = Read(TimerPath(id));
    EXPECT_NE(text.find(R"("cyclicWeekdays":["tuesday","wednesday"])"), std::string::npos) << text;
}

// A date the calendar does not have is refused, on a create and on a change,
// one-off or cyclic, before the vehicle's time is known as after (the check
// reads no time): stored, it would read back as a date no client parses, and
// the departure arithmetic would take another day. Its code is that of a
// date of the wrong form (Resource 2, Reason 7, no property), as a month 13
// always was.
TEST_F(TimerObjectsTest, DateTheCalendarLacksIsRefusedAndNothingStored) {
    // A one-off timer with a valid date, which every refused change below must leave unchanged.
    const std::string id = Create(kTimers, R"({"isCyclic":false,"cyclicWeekdays":[],"departureDate":"2030-01-05"})");
    // The list holds impossible days, a thirteenth and a zeroth month, and year 0000. 2031 is no
    // leap year, so February 29 is refused.
    for (const char* date : {"1970-02-30", "2031-02-29", "2030-04-31", "2030-13-01", "2030-00-10", "0000-01-01"}) {
        SCOPED_TRACE(date);
        const std::string field = std::string(R"("departureDate":")") + date + "\"";
        test_support::ExpectAnswer(Send("POST", kTimers, R"({"isCyclic":false,"cyclicWeekdays":[],)" + field + "}"),
                                   Error(1, 2, 7, 0), "create");
        test_support::ExpectAnswer(
            Send("POST", kTimers,
                 R"({"isCyclic":true,"cyclicWeekdays":["monday"],)" + field + R"(,"departureTime":"07:00:00"})"),
            Error(1, 2, 7, 0), "create cyclic");
        test_support::ExpectAnswer(Send("PUT", TimerPath(id), "{" + field + "}"), Error(2, 2, 7, 0), "change");
        EXPECT_EQ(StoredTimer(id)->GetDepartureDate(), "2030-01-05");
    }
    // Exactly one timer exists, so none of the refused creates reached the model.
    OnWorker([] { EXPECT_EQ(Model::Instance()->GetResource<Timer>().GetElements().size(), 1u); });
    // 2032 is a leap year, so its February 29 is taken, as are the last days of April and
    // December.
    for (const char* date : {"2032-02-29", "2030-04-30", "2030-12-31"}) {
        test_support::ExpectAnswer(Send("PUT", TimerPath(id), std::string(R"({"departureDate":")") + date + "\"}"), "",
                                   date);
        EXPECT_EQ(StoredTimer(id)->GetDepartureDate(), date);
    }
}

TEST_F(TimerObjectsTest, NextChargingTimerReadAtEachExpansionLevel) {
    const std::string timer =
        Create(kTimers, R"({"departureTime":"07:30:00","isCyclic":true,"cyclicWeekdays":["monday"]})");
    std::map<std::string, std::string> ids{{"t", timer}};
    // The model's next-charging-timers object is pointed at the new timer and given a state and
    // start time, so each expansion level has fields to show. The timer's targetSoc value 0 shows
    // at level 2 only.
    OnWorker([&] {
        const auto charging = Model::Instance();
        const auto upcoming = charging->GetNextChargingTimers();
        const auto found = charging->Get<Timer>(timer);
        found->GetTargetSocElement()->SetCurrentValue(0);
        upcoming->SetNextChargingTimer(found);
        upcoming->SetTargetReachable(Next::TargetReachable::reachable);
        upcoming->SetEstimatedStartTimeDate("2026-12-15T07:00:00Z");
        ids["n"] = upcoming->GetID();
        ids["tsoc"] = found->GetTargetSocElement()->GetID();
        ids["date"] = found->GetDepartureDate();
        ids["finish"] = upcoming->GetEstimatedFinishTimeDateElement()->GetID();
        ids["start"] = upcoming->GetEstimatedStartTimeDateElement()->GetID();
        ids["skip"] = upcoming->GetSkipTimerStateElement()->GetID();
    });
    const std::string self =
        R"({"id":"{n}","name":"NextChargingTimerObject","uri":"/ChargingManagementExtended/nextChargingTimers/{n}")";
    const std::string finish =
        R"("estimatedFinishTimeDate":{"id":"{finish}","name":"ValueIndicationObject","uri":"/ChargingManagementExtended/valueIndications/{finish}")";
    const std::string start =
        R"("estimatedStartTimeDate":{"id":"{start}","name":"ValueIndicationObject","uri":"/ChargingManagementExtended/valueIndications/{start}")";
    const std::string skip =
        R"("skipTimerState":{"id":"{skip}","name":"SwitchControlObject","uri":"/ChargingManagementExtended/switchControls/{skip}")";
    const std::string timer_ref = R"("nextChargingTimer":{)" + std::string(kTimerSelf);
    const std::string timer_fields =
        R"(,"cyclicWeekdays":["monday"],"departureDate":"{date}","departureTime":"07:30:00Z","isCyclic":true,)"
        R"("targetSoc":{)" +
        std::string(kTimerSoc);
    // Level 0 shows references only. Level 1 adds the start time, the timer's fields and the skip
    // switch, which reads timerActive although the test never set it. Level 2 adds the timer
    // targetSoc's currentValue 0. estimatedFinishTimeDate stays bare at every level because
    // nothing set it.
    const struct {
        const char* expand;
        std::string text;
    } cases[] = {
        {"",
         self + "," + finish + "}," + start + "}," + timer_ref + "}," + skip + R"(},"targetReachable":"reachable"})"},
        {"?$expand=1", self + "," + finish + "}," + start + R"(,"dateTimeValue":"2026-12-15T07:00:00Z"},)" + timer_ref +
                           timer_fields + "}}," + skip +
                           R"(,"switchValue":"timerActive","switchValueConfiguration":["timerSkipped","timerActive"]},)"
                           R"("targetReachable":"reachable"})"},
        {"?$expand=2", self + "," + finish + "}," + start + R"(,"dateTimeValue":"2026-12-15T07:00:00Z"},)" + timer_ref +
                           timer_fields + R"(,"currentValue":0}},)" + skip +
                           R"(,"switchValue":"timerActive","switchValueConfiguration":["timerSkipped","timerActive"]},)"
                           R"("targetReachable":"reachable"})"},
    };
    for (const auto& c : cases) {
        // The next object's id comes from the model, so it is read from the ids map rather than
        // known in advance.
        EXPECT_EQ(Read(std::string(kNext) + "/" + ids["n"] + c.expand), Fill(c.text, ids)) << c.expand;
    }
    EXPECT_TRUE(SameJson(Stored(*next, ids["n"]), Fill(cases[0].text, ids))) << Stored(*next, ids["n"]);
}

// The next timer goes away while its property stays set: no reference is
// written, and the stored object must not keep the old one either.
TEST_F(TimerObjectsTest, VanishedNextTimerLeavesTheStoredObject) {
    const std::string timer =
        Create(kTimers, R"({"departureTime":"07:30:00","isCyclic":true,"cyclicWeekdays":["monday"]})");
    std::string id;
    OnWorker([&] {
        const auto upcoming = Model::Instance()->GetNextChargingTimers();
        upcoming->SetNextChargingTimer(Model::Instance()->Get<Timer>(timer));
        id = upcoming->GetID();
    });
    ASSERT_NE(Stored(*next, id).find("\"nextChargingTimer\""), std::string::npos);
    // Setting null keeps the property flagged as set, as the next check confirms. The key must
    // therefore be left out of the stored listing, the element read and the collection read.
    OnWorker([] { Model::Instance()->GetNextChargingTimers()->SetNextChargingTimer(nullptr); });
    OnWorker([&] {
        EXPECT_TRUE(Model::Instance()->GetNextChargingTimers()->IsPropertySet(Next::Property::nextChargingTimer));
    });
    EXPECT_EQ(Stored(*next, id).find("\"nextChargingTimer\""), std::string::npos) << Stored(*next, id);
    EXPECT_EQ(Read(std::string(kNext) + "/" + id).find("\"nextChargingTimer\""), std::string::npos);
    EXPECT_EQ(Read(kNext).find("\"nextChargingTimer\""), std::string::npos);
}

TEST_F(TimerObjectsTest, PreferredChargingTimeReadAndWrite) {
    // The offset and fraction are dropped, not applied: 06:00:00.500+01:00 reads back as
    // 06:00:00Z, not 05:00:00Z.
    const std::string id = Create(kTimes, R"({"startTime":"22:00:00","endTime":"06:00:00.500+01:00"})");
    const std::string path = std::string(kTimes) + "/" + id;
    const std::string self = R"({"id":")" + id + R"(","name":"PreferredChargingTimeObject","uri":")" + path + "\"";
    for (const char* expand : {"", "?$expand=1", "?$expand=2"}) {
        EXPECT_EQ(Read(path + expand), self + R"(,"endTime":"06:00:00Z","startTime":"22:00:00Z"})") << expand;
    }
    // With two bad times in one body, startTime comes first and its error is the answer, which
    // fits checking the fields in body order.
    const struct {
        const char* body;
        std::string answer;  // empty: accepted
    } cases[] = {
        {R"({"endTime":"6 am"})", Error(2, 4, 7, 1)},
        {R"({"isActivated":"yes"})", Error(2, 4, 7, 2)},
        {R"({"startTime":"22:00:00+1"})", Error(2, 4, 7, 3)},
        {R"({"startTime":"x","endTime":"y"})", Error(2, 4, 7, 3)},
        {R"({"isActivated":true,"startTime":"23:00:00"})", ""},
    };
    for (const auto& c : cases) {
        const auto answer = Send("PUT", path, c.body);
        test_support::ExpectAnswer(answer, c.answer, c.body);
    }
    // The refused writes changed nothing; the last case set isActivated and moved the start to
    // 23:00:00.
    EXPECT_EQ(Read(path), self + R"(,"endTime":"06:00:00Z","isActivated":true,"startTime":"23:00:00Z"})");
    // A create goes through the same time check and answers with the create form of the startTime
    // error.
    EXPECT_EQ(Send("POST", kTimes, R"({"startTime":"25:00","endTime":"06:00:00"})").body, Error(1, 4, 7, 3));
}

// A preferred time's start or end beyond the times of a day is refused (the
// resource's code, Reason 7, no property), on a create and on a change, and
// nothing is stored: it would read back as written while the vehicle is told
// 00:00. 24:00:00, the end of a day, is taken; a timer's departure refuses
// it as every time after 23:59:59.
TEST_F(TimerObjectsTest, TimeOfDayBeyondTheDayIsRefusedAndNothingStored) {
    const std::string time = Create(kTimes, R"({"startTime":"22:00:00","endTime":"06:00:00"})");
    const std::string path = std::string(kTimes) + "/" + time;
    const std::string timer =
        Create(kTimers, R"({"isCyclic":true,"cyclicWeekdays":["monday"],"departureTime":"06:30:00"})");
    const std::string stored = Read(path);
    // Each clock either passes 24:00:00 or has minutes or seconds above 59. All five endpoints
    // below refuse it, and the preferred time must read exactly as before.
    for (const char* clock : {"24:00:01", "24:30:00", "25:00:00", "99:99:99", "12:60:00", "07:30:61"}) {
        SCOPED_TRACE(clock);
        const std::string text = std::string("\"") + clock + "\"";
        test_support::ExpectAnswer(Send("POST", kTimes, R"({"startTime":)" + text + R"(,"endTime":"06:00:00"})"),
                                   Error(1, 4, 7, 0), "create, start");
        test_support::ExpectAnswer(Send("POST", kTimes, R"({"startTime":"22:00:00","endTime":)" + text + "}"),
                                   Error(1, 4, 7, 0), "create, end");
        test_support::ExpectAnswer(Send("POST", path, R"({"startTime":)" + text + "}"), Error(2, 4, 7, 0),
                                   "change, start");
        test_support::ExpectAnswer(Send("PUT", path, R"({"isActivated":true,"endTime":)" + text + "}"),
                                   Error(2, 4, 7, 0), "change, end");
        test_support::ExpectAnswer(Send("POST", TimerPath(timer), R"({"departureTime":)" + text + "}"),
                                   Error(2, 2, 7, 0), "timer");
        EXPECT_EQ(Read(path), stored);
    }
    test_support::ExpectAnswer(Send("POST", TimerPath(timer), R"({"departureTime":"24:00:00"})"), Error(2, 2, 7, 0),
                               "timer at the end of the day");
    // Only the preferred time made at the start exists, so no refused create was stored.
    OnWorker([] {
        EXPECT_EQ(Model::Instance()->GetResource<model::PreferredChargingTimeElement>().GetElements().size(), 1u);
    });
    // A start later than its end is accepted, so a window may run past midnight.
    test_support::ExpectAnswer(Send("POST", path, R"({"startTime":"23:59:59","endTime":"00:00:00"})"), "", "edges");
    test_support::ExpectAnswer(Send("PUT", path, R"({"endTime":"24:00:00"})"), "", "change to the end of the day");
    EXPECT_NE(Read(path).find(R"("endTime":"24:00:00Z")"), std::string::npos) << Read(path);
    // The offset is dropped rather than applied, so 24:00:00.000+01:00 stays 24:00:00Z instead of
    // moving to another hour.
    const std::string midnight = Create(kTimes, R"({"startTime":"24:00:00","endTime":"24:00:00.000+01:00"})");
    EXPECT_NE(Read(std::string(kTimes) + "/" + midnight).find(R"("endTime":"24:00:00Z","startTime":"24:00:00Z")"),
              std::string::npos);
}

// A preferred time that an earlier build stored beyond the end of a day
// (24:30:00) is served as stored and holds none of its other members: a
// change that keeps that time is taken, one that writes a time beyond the
// day is refused, and one that writes a time of the day mends it.
TEST_F(TimerObjectsTest, StoredTimeBeyondTheDayHoldsNoOtherMember) {
    const std::string time = Create(kTimes, R"({"startTime":"22:00:00","endTime":"06:00:00"})");
    const std::string path = std::string(kTimes) + "/" + time;
    // Sets the out-of-day start directly on the model, which accepts it, and then notifies
    // observers of an Update for that id.
    OnWorker([&time] {
        Model& store = *Model::Instance();
        ASSERT_TRUE(store.Get<model::PreferredChargingTimeElement>(time)->SetStartTime("24:30:00"));
        store.NotifyObservers<model::PreferredChargingTimeElement>(basic_functions::model::ObserverCallback::Update,
                                                                   time);
    });
    const std::string self = R"({"id":")" + time + R"(","name":"PreferredChargingTimeObject","uri":")" + path + "\"";
    // The steps run in order on one object. endTime 24:00:01 is refused and leaves 06:00:00,
    // 05:00:00 is then taken while the start stays 24:30:00, and only 23:00:00 replaces the
    // out-of-day start.
    const struct {
        const char* method;
        const char* body;
        std::string answer;  // empty: accepted
        const char* then;    // the fields read afterwards
    } steps[] = {
        {"PUT", R"({"isActivated":true})", "", R"("endTime":"06:00:00Z","isActivated":true,"startTime":"24:30:00Z")"},
        {"POST", R"({"startTime":"24:30:00","isActivated":false})", "",
         R"("endTime":"06:00:00Z","isActivated":false,"startTime":"24:30:00Z")"},
        {"POST", R"({"endTime":"24:00:01"})", Error(2, 4, 7, 0),
         R"("endTime":"06:00:00Z","isActivated":false,"startTime":"24:30:00Z")"},
        {"POST", R"({"endTime":"05:00:00"})", "",
         R"("endTime":"05:00:00Z","isActivated":false,"startTime":"24:30:00Z")"},
        {"POST", R"({"startTime":"24:30:01"})", Error(2, 4, 7, 0),
         R"("endTime":"05:00:00Z","isActivated":false,"startTime":"24:30:00Z")"},
        {"POST", R"({"startTime":"23:00:00"})", "",
         R"("endTime":"05:00:00Z","isActivated":false,"startTime":"23:00:00Z")"},
    };
    for (const auto& step : steps) {
        test_support::ExpectAnswer(Send(step.method, path, step.body), step.answer, step.body);
        // The whole read is compared after each step, so a refused step must also leave
        // isActivated as the previous step set it.
        EXPECT_EQ(Read(path), self + "," + step.then + "}") << step.body;
    }
}

}  // namespace
