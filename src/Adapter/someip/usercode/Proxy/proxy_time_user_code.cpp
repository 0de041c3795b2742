#include "Adapter/someip/usercode/Proxy/proxy_time_user_code.h"

#include "Adapter/someip/generated/Proxy/proxy_time_impl.h"
#include "Adapter/someip/usercode/Proxy/sample_hold.h"
#include "BasicFunctions/time_model/date_time.h"
#include "BasicFunctions/time_model/time_model.h"
#include "logger.h"

#include <limits>

namespace plom {
namespace services {
namespace Time {

namespace {

// The entries of this type carry the vehicle's UTC time.
constexpr std::uint32_t kUtcTime = 1;

}  // namespace

bool IsUsableUnixTime(std::uint64_t seconds) {
    if (seconds > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return false;
    }
    return basic_functions::time_model::GetLocalTime(static_cast<std::int64_t>(seconds)).second;
}

void ApplyTimes(const Times& entries) {
    basic_functions::time_model::TimeElement* const time = basic_functions::time_model::TimeModel::Instance().GetTime();
    for (const auto& entry : entries) {
        if (!entry.type.has_value() || static_cast<std::uint32_t>(entry.type.value()) != kUtcTime) {
            continue;
        }
        if (entry.unixTime.has_value()) {
            const std::uint64_t seconds = entry.unixTime.value();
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

void OnTimes(const Times& value) {
    SampleHold::Process().Post(SampleHold::Feed::kTime, __FILE__, __LINE__, [value] { ApplyTimes(value); });
}

}  // namespace Time

void Time::TimeServiceProxyImpl::InitUser() {
    SetRecivedtimesHandler(&Time::OnTimes);
}

}  // namespace services
}  // namespace plom
