/*
 * Applies the vehicle's UTC time and zone offset from the times notification to the time model.
 * OnTimes posts each notification through the process SampleHold as a TimeSample. When a later
 * time sample joins a held one, FollowedBy concatenates their entries and FoldTimes reduces them
 * to one entry with the same effect. Applying a sample runs ApplyTimes, which sets the time
 * element entry by entry.
 */
#include "Adapter/someip/usercode/Proxy/proxy_time_user_code.h"

#include "Adapter/someip/generated/Proxy/proxy_time_impl.h"
#include "Adapter/someip/usercode/Proxy/sample_hold.h"
#include "BasicFunctions/time_model/date_time.h"
#include "BasicFunctions/time_model/time_model.h"
#include "logger.h"

#include <limits>
#include <memory>
#include <utility>

namespace plom {
namespace services {
namespace Time {

namespace {

using qel::services::time::datatypes::DT_Time_times_type;
using qel::services::time::datatypes::DT_times_struct;

// The entries of this type carry the vehicle's UTC time.
constexpr std::uint32_t kUtcTime = 1;

// An entry without a type, or of any type but 1, is skipped by both ApplyTimes and FoldTimes.
bool IsUtcTime(const DT_times_struct& entry) {
    return entry.type.has_value() && static_cast<std::uint32_t>(entry.type.value()) == kUtcTime;
}

/// The entries of times samples held during a rebuild, folded into one:
/// a zone sent alone keeps the time sent before it.
class TimeSample final : public SampleHold::Sample {
public:
    explicit TimeSample(Times entries) : m_entries(std::move(entries)) {}
    void Apply() const override { ApplyTimes(m_entries); }
    std::shared_ptr<const Sample> FollowedBy(const std::shared_ptr<const Sample>& later) const override {
        const auto* next = dynamic_cast<const TimeSample*>(later.get());
        // A later sample that is not a TimeSample is returned as the join just as it stands.
        if (next == nullptr) {
            return later;
        }
        Times both = m_entries;
        both.insert(both.end(), next->m_entries.begin(), next->m_entries.end());
        // Example: an entry with time 100 followed by one with only a zone folds to one entry with
        // time 100 and that zone.
        return std::make_shared<TimeSample>(FoldTimes(both));
    }

private:
    Times m_entries;
};

}  // namespace

bool IsUsableUnixTime(std::uint64_t seconds) {
    // Larger values would turn negative in the cast to signed seconds, so they are refused first;
    // the flag from GetLocalTime decides the rest.
    if (seconds > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return false;
    }
    return basic_functions::time_model::GetLocalTime(static_cast<std::int64_t>(seconds)).second;
}

void ApplyTimes(const Times& entries) {
    basic_functions::time_model::TimeElement* const time = basic_functions::time_model::TimeModel::Instance().GetTime();
    for (const auto& entry : entries) {
        if (!IsUtcTime(entry)) {
            continue;
        }
        if (entry.unixTime.has_value()) {
            const std::uint64_t seconds = entry.unixTime.value();
            // A refused time is only logged, and the zone offset of the same entry is still
            // applied.
            if (IsUsableUnixTime(seconds)) {
                time->SetUnix(static_cast<std::int64_t>(seconds));
            } else {
                PLOM_LOG(log::LogLevel::kWarn) << "unix time " << seconds << " out of range, ignored";
            }
        }
        if (entry.timeZoneOffset.has_value()) {
            time->ParseAndSetTimeZoneOffset(entry.timeZoneOffset.value());
        }
    }
}

Times FoldTimes(const Times& entries) {
    DT_times_struct folded;
    for (const auto& entry : entries) {
        if (!IsUtcTime(entry)) {
            continue;
        }
        // Later entries overwrite earlier ones, so the last accepted value of each member wins,
        // and a refused one leaves the earlier value in place.
        if (entry.unixTime.has_value() && IsUsableUnixTime(entry.unixTime.value())) {
            folded.unixTime = entry.unixTime;
        }
        // A text the time model refuses leaves the offset before it.
        if (entry.timeZoneOffset.has_value() &&
            basic_functions::time_model::TimeElement::ZoneOffsetOf(entry.timeZoneOffset.value())) {
            folded.timeZoneOffset = entry.timeZoneOffset;
        }
    }
    // With neither member present the result is empty, and applying it changes nothing.
    if (!folded.unixTime.has_value() && !folded.timeZoneOffset.has_value()) {
        return {};
    }
    // Type 1 is set so that ApplyTimes accepts the folded entry.
    folded.type = DT_Time_times_type{kUtcTime};
    return {folded};
}

void OnTimes(const Times& value) {
    SampleHold::Process().Post(SampleHold::Feed::kTime, __FILE__, __LINE__, std::make_shared<TimeSample>(value));
}

}  // namespace Time

void Time::TimeServiceProxyImpl::InitUser() {
    SetRecivedtimesHandler(&Time::OnTimes);
}

}  // namespace services
}  // namespace plom
