#ifndef BASIC_FUNCTIONS_TIME_MODEL_TIME_ELEMENT_H
#define BASIC_FUNCTIONS_TIME_MODEL_TIME_ELEMENT_H

#include "BasicFunctions/model/element.h"

#include <cstdint>
#include <optional>
#include <string>

namespace basic_functions {
namespace time_model {

/// The vehicle's current time and zone offset, as the vehicle's time service
/// sends them. No lock: it is written and read by the thread that works on
/// the models.
class TimeElement : public model::Element {
public:
    static constexpr std::uint32_t kStatusValid = 0;
    static constexpr std::uint32_t kStatusNoTime = 1;

    /// A fresh id; no time and no offset yet.
    TimeElement();
    ~TimeElement() override;

    const std::string& GetSpecName() const override;

    /// kStatusNoTime until the first `SetUnix`, kStatusValid from then on.
    std::uint32_t GetStatus() const { return m_values.status; }
    /// Seconds since 1970-01-01T00:00:00Z; 0 until set.
    std::int64_t GetUnix() const { return m_values.unixSeconds; }
    /// Stores the time and notifies, also when it did not change. Always true.
    bool SetUnix(std::int64_t seconds);

    /// "+hh:mm" or "-hh:mm"; empty while no offset is known.
    std::string GetTimeZoneOffset() const { return m_values.timeZoneOffset; }
    /// Takes the offset from a time text. A text that is no time, or whose
    /// offset exceeds 14:00, is refused: false, nothing changed, nobody
    /// notified. A time with "Z" or without zone clears the offset, notifies
    /// and returns false. A signed offset is stored, notified, and gives true.
    bool ParseAndSetTimeZoneOffset(std::string text);
    /// What `ParseAndSetTimeZoneOffset` makes of `text`, without storing it:
    /// nothing when it refuses the text, else the offset it stores (empty
    /// when it clears it).
    static std::optional<std::string> ZoneOffsetOf(const std::string& text);

    /// Back to no time and no offset, nobody notified: for tests that need
    /// the process's clock as it is before the vehicle's first time.
    void ResetForTests() { m_values = Values{}; }

private:
    struct Values {
        std::uint32_t status = kStatusNoTime;
        std::int64_t unixSeconds = 0;
        std::string timeZoneOffset{};
    };

    Values m_values;
};

}  // namespace time_model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_TIME_MODEL_TIME_ELEMENT_H
