#ifndef PLOM_SERVICES_DIAGNOSTICDATADISTRIBUTION_USER_CODE_H
#define PLOM_SERVICES_DIAGNOSTICDATADISTRIBUTION_USER_CODE_H

#include "Adapter/someip/generated/Proxy/proxy_diagnostic_data_distribution_impl.h"
#include "com/runtime/number_setting.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace plom {
namespace services {
namespace DiagnosticDataDistribution {

/// Longest wait for a reply of getDiagnosticDataValues, unless the
/// environment variable ZUL_DDD_REPLY_TIMEOUT_MS gives another (up to a day).
constexpr std::chrono::milliseconds kDefaultReplyTimeout{5000};
constexpr ac::com::runtime::Number_setting kReplyTimeoutSetting{"ZUL_DDD_REPLY_TIMEOUT_MS", 1, 86400000,
                                                                kDefaultReplyTimeout.count()};

/// Receives the coding data set; set before the adapter's Init.
void SetParameterCallback(const std::function<void(const std::vector<std::uint8_t>&)>& callback);
/// Reports every diagnostic monitor passed; set before the adapter's Init.
void SetAllDtcsPassedCallback(const std::function<void()>& callback);
/// The wait for one reply; replaces the setting from the environment.
void SetReplyTimeout(std::chrono::milliseconds timeout);

/// Reads 0x0442; bit 3 clear reports all monitors passed.
void GetDidSoftwareCompositionList(Proxy* proxy);
/// Reads 0x7224 and hands its payload to the parameter callback.
void GetDidCalibrationDataYornDatensatz(Proxy* proxy);
/// Bytes 16 up to the last 4 of a coding-data-set record; nothing below 21 bytes.
std::optional<std::vector<std::uint8_t>> CheckYornDatensatz(const std::vector<std::uint8_t>& record);

}  // namespace DiagnosticDataDistribution
}  // namespace services
}  // namespace plom

#endif  // PLOM_SERVICES_DIAGNOSTICDATADISTRIBUTION_USER_CODE_H
