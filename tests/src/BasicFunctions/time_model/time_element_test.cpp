#include "BasicFunctions/time_model/time_element.h"

#include "BasicFunctions/model/element_observer_reference.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace basic_functions {
namespace time_model {
namespace {

// A fresh element with one counting observer.
class TimeElementTest : public testing::Test {
protected:
    TimeElementTest()
        : m_registration(m_element.RegisterObserver([this](const std::string& id) {
              EXPECT_EQ(id, m_element.GetID());
              ++m_notifications;
          })) {}

    TimeElement m_element;
    int m_notifications = 0;
    std::unique_ptr<model::ElementObserverReference> m_registration;
};

TEST_F(TimeElementTest, StartsWithoutTime) {
    EXPECT_EQ(m_element.GetStatus(), TimeElement::kStatusNoTime);
    EXPECT_EQ(m_element.GetStatus(), 1u);
    EXPECT_EQ(m_element.GetUnix(), 0);
    EXPECT_EQ(m_element.GetTimeZoneOffset(), "");
    EXPECT_EQ(m_element.GetSpecName(), "TimeElement");
    EXPECT_FALSE(m_element.GetID().empty());
    EXPECT_NE(TimeElement().GetID(), m_element.GetID());
}

TEST_F(TimeElementTest, SetUnixStoresAndNotifiesEveryCall) {
    EXPECT_TRUE(m_element.SetUnix(1715767200));
    EXPECT_EQ(m_element.GetStatus(), TimeElement::kStatusValid);
    EXPECT_EQ(m_element.GetUnix(), 1715767200);
    EXPECT_TRUE(m_element.SetUnix(1715767200));
    EXPECT_TRUE(m_element.SetUnix(0));
    EXPECT_EQ(m_element.GetStatus(), 0u);
    EXPECT_EQ(m_element.GetUnix(), 0);
    EXPECT_TRUE(m_element.SetUnix(-1));
    EXPECT_EQ(m_element.GetUnix(), -1);
    EXPECT_EQ(m_notifications, 4);
}

enum class Outcome { kStored, kCleared, kRefused };

TEST_F(TimeElementTest, ZoneOffsetFromTimeText) {
    struct Case {
        std::string text;
        Outcome outcome;
        const char* offset;  // when stored
    };
    const std::vector<Case> cases = {
        {"12:00:00+02:00", Outcome::kStored, "+02:00"},
        {"12:00:00-05:30", Outcome::kStored, "-05:30"},
        {"12:00:00+14:00", Outcome::kStored, "+14:00"},  // 840 minutes
        {"12:00:00-14:00", Outcome::kStored, "-14:00"},
        {"12:00:00.123+01:00", Outcome::kStored, "+01:00"},
        {"12:00+03:00", Outcome::kStored, "+03:00"},  // minutes are optional
        {"7:5:3-00:30", Outcome::kStored, "-00:30"},
        {"23:59:59+00:00", Outcome::kStored, "+00:00"},
        {"12:00:00Z", Outcome::kCleared, ""},
        {"12:00:00", Outcome::kCleared, ""},
        {"12:00:00.000Z", Outcome::kCleared, ""},
        {"12:00:00+14:01", Outcome::kRefused, ""},
        {"12:00:00-23:59", Outcome::kRefused, ""},
        {"12:00:00+24:00", Outcome::kRefused, ""},
        {"12:00:00+00:60", Outcome::kRefused, ""},
        {"25:00:00+01:00", Outcome::kRefused, ""},
        {"12:60:00+01:00", Outcome::kRefused, ""},
        {"", Outcome::kRefused, ""},
        {"12", Outcome::kRefused, ""},
        {"12:00:00+1:00", Outcome::kRefused, ""},
        {"12:00:00+0100", Outcome::kRefused, ""},
        {"12:00:00 +01:00", Outcome::kRefused, ""},
        {"12:00:00+01:00\n", Outcome::kRefused, ""},
        {"12:00:00z", Outcome::kRefused, ""},
        {"12:00:00.12+01:00", Outcome::kRefused, ""},
        {std::string("12:00:00\0+01:00", 15), Outcome::kRefused, ""},
        {std::string(100000, '1'), Outcome::kRefused, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        ASSERT_TRUE(m_element.ParseAndSetTimeZoneOffset("00:00:00+09:00"));
        m_notifications = 0;
        // Read without storing, as the time user code folds entries, alike.
        const std::optional<std::string> read = TimeElement::ZoneOffsetOf(c.text);
        const bool stored = m_element.ParseAndSetTimeZoneOffset(c.text);
        switch (c.outcome) {
            case Outcome::kStored:
                EXPECT_EQ(read, std::optional<std::string>(c.offset));
                EXPECT_TRUE(stored);
                EXPECT_EQ(m_element.GetTimeZoneOffset(), c.offset);
                EXPECT_EQ(m_notifications, 1);
                break;
            case Outcome::kCleared:
                EXPECT_EQ(read, std::optional<std::string>(""));
                EXPECT_FALSE(stored);
                EXPECT_EQ(m_element.GetTimeZoneOffset(), "");
                EXPECT_EQ(m_notifications, 1);
                break;
            case Outcome::kRefused:
                EXPECT_EQ(read, std::nullopt);
                EXPECT_FALSE(stored);
                EXPECT_EQ(m_element.GetTimeZoneOffset(), "+09:00");
                EXPECT_EQ(m_notifications, 0);
                break;
        }
    }
}

TEST_F(TimeElementTest, SameOffsetNotifiesAgain) {
    EXPECT_TRUE(m_element.ParseAndSetTimeZoneOffset("08:00:00+02:00"));
    EXPECT_TRUE(m_element.ParseAndSetTimeZoneOffset("09:00:00+02:00"));
    EXPECT_EQ(m_element.GetTimeZoneOffset(), "+02:00");
    EXPECT_EQ(m_notifications, 2);
    EXPECT_EQ(m_element.GetStatus(), TimeElement::kStatusNoTime);  // the offset is no time
}

}  // namespace
}  // namespace time_model
}  // namespace basic_functions
