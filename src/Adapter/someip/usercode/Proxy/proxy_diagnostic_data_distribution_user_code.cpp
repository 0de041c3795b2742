/*
 * Reads two diagnostic data ids through the proxy whenever a dataValuesHash notification arrives,
 * and hands the results to callbacks registered by the rest of the program. Received counts the
 * notification and forwards the first sample. ReceivedUserCode then reads 0x0442, whose bit 3
 * decides whether the all-DTCs-passed callback fires. It next reads 0x7224, whose record is cut to
 * its payload and given to the parameter callback. Each read waits up to the reply timeout, and
 * every failure is logged and ends that read without a callback.
 */
#include "Adapter/someip/usercode/Proxy/proxy_diagnostic_data_distribution_user_code.h"

#include "logger.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <string>

namespace plom {
namespace services {
namespace DiagnosticDataDistribution {

namespace {

namespace datatypes = qel::services::diagnosticdatadistribution::datatypes;
using log::LogLevel;

// Each data id is sent with the selector defined beside it: 0 for 0x0442 and 1 for 0x7224.
constexpr std::uint64_t kSoftwareComposition = 0x0442;
constexpr std::uint64_t kCodingDataSet = 0x7224;
constexpr std::uint32_t kSoftwareCompositionSelector = 0;
constexpr std::uint32_t kCodingDataSetSelector = 1;
// The 0x0442 value is read as 16 bits, little-endian, and a clear bit 3 runs the all-DTCs-passed
// callback. For example, bytes 0x08 0x00 give 0x0008, so no callback runs.
constexpr std::uint16_t kMonitorsBlocked = 0x0008;  // bit 3
// A 0x7224 record keeps only the bytes between a 16-byte header and a 4-byte trailer, so it needs
// at least 21 bytes to leave one payload byte.
constexpr std::size_t kRecordHeader = 16;
constexpr std::size_t kRecordTrailer = 4;

std::function<void(const std::vector<std::uint8_t>&)> s_parameter_callback;
std::function<void()> s_all_dtcs_passed;
// Counts every notification, empty ones included, and feeds only the debug log.
std::uint32_t s_dataValuesHash_count = 0;

// A value refused at the start never gets here; elsewhere (tests) it is the default.
std::atomic<std::int64_t> s_reply_timeout_ms{
    ac::com::runtime::read_setting(kReplyTimeoutSetting).value_or(kReplyTimeoutSetting.fallback)};

/// The result of one read, or why there is none (no reply within the
/// limit, an error reply).
struct ReadResult {
    std::optional<datatypes::DT_DiagnosticValuesResultType> result;
    std::string failure;
};

ReadResult Read(Proxy& proxy, std::uint32_t selector, std::uint64_t id) {
    ReadResult read;
    try {
        auto future = proxy.getDiagnosticDataValues(selector, datatypes::DT_ListOfIds{id});
        PLOM_LOG(LogLevel::kInfo) << "callFuture.get()";
        // The timeout is loaded on each call, so SetReplyTimeout takes effect on the next read. On
        // a timeout get() is never called and no result is set.
        const std::chrono::milliseconds limit(s_reply_timeout_ms.load());
        if (future.wait_for(limit) != eb::com::future_status::ready) {
            read.failure = "no reply within " + std::to_string(limit.count()) + " ms";
            return read;
        }
        // Only the result member of the reply is kept. An exception from the call or from get()
        // becomes the failure text instead.
        read.result = future.get().result;
    } catch (const std::exception& e) {
        read.failure = e.what();
    }
    return read;
}

}  // namespace

void SetParameterCallback(const std::function<void(const std::vector<std::uint8_t>&)>& callback) {
    s_parameter_callback = callback;
}

void SetAllDtcsPassedCallback(const std::function<void()>& callback) {
    s_all_dtcs_passed = callback;
}

void SetReplyTimeout(std::chrono::milliseconds timeout) {
    s_reply_timeout_ms = timeout.count();
}

std::optional<std::vector<std::uint8_t>> CheckYornDatensatz(const std::vector<std::uint8_t>& record) {
    // For example, a 25-byte record yields the 5 bytes at positions 16 to 20, while 20 bytes or
    // fewer give nullopt.
    if (record.size() < kRecordHeader + kRecordTrailer + 1) {
        return std::nullopt;
    }
    return std::vector<std::uint8_t>(record.begin() + static_cast<std::ptrdiff_t>(kRecordHeader),
                                     record.end() - static_cast<std::ptrdiff_t>(kRecordTrailer));
}

void GetDidSoftwareCompositionList(Proxy* proxy) {
    if (proxy == nullptr) {
        return;
    }
    PLOM_LOG(LogLevel::kInfo) << "this->m_proxy->getDiagnosticDataValues: "
                              << "0x0442";
    const auto read = Read(*proxy, kSoftwareCompositionSelector, kSoftwareComposition);
    if (!read.result) {
        PLOM_LOG(LogLevel::kError) << "Error reading Data: " << read.failure;
        return;
    }
    const auto& result = *read.result;
    // A nonzero diagReturnType counts as an error even when data came back.
    if (static_cast<std::uint32_t>(result.diagReturnType) != 0) {
        PLOM_LOG(LogLevel::kError) << "Error reading Data - diagReturnType:"
                                   << static_cast<std::uint32_t>(result.diagReturnType);
        return;
    }
    if (result.diagnosticData.size() < 2) {
        PLOM_LOG(LogLevel::kError) << "Error reading Data: diagnosticData.size() < 2";
        return;
    }
    // Byte 0 is the low byte and byte 1 the high byte, and any later bytes are ignored.
    const auto value = static_cast<std::uint16_t>(result.diagnosticData[0] | (result.diagnosticData[1] << 8));
    if ((value & kMonitorsBlocked) == 0 && s_all_dtcs_passed) {
        s_all_dtcs_passed();
    }
    PLOM_LOG(LogLevel::kInfo) << "reading data id:" << kSoftwareComposition;
    PLOM_LOG(LogLevel::kInfo) << "Data size = " << result.diagnosticData.size() << "diagnosticData [ " << value << " ]";
}

void GetDidCalibrationDataYornDatensatz(Proxy* proxy) {
    if (proxy == nullptr) {
        return;
    }
    PLOM_LOG(LogLevel::kInfo) << "this->m_proxy->getDiagnosticDataValues: "
                              << "0x7224";
    const auto read = Read(*proxy, kCodingDataSetSelector, kCodingDataSet);
    if (!read.result) {
        PLOM_LOG(LogLevel::kError) << "Error reading id: " << kCodingDataSet << " " << read.failure;
        return;
    }
    const auto& result = *read.result;
    if (static_cast<std::uint32_t>(result.diagReturnType) != 0) {
        PLOM_LOG(LogLevel::kError) << "Error reading id: " << kCodingDataSet
                                   << "diagReturnType:" << static_cast<std::uint32_t>(result.diagReturnType);
        return;
    }
    const auto payload = CheckYornDatensatz(result.diagnosticData);
    if (payload) {
        if (s_parameter_callback) {
            s_parameter_callback(*payload);
        }
    } else {
        PLOM_LOG(LogLevel::kError) << "Error reading id: " << kCodingDataSet << " Data invalid";
    }
    // Invalid data is logged as size 0, so both outcomes end with the same two info lines.
    const std::vector<std::uint8_t> shown = payload ? *payload : std::vector<std::uint8_t>{};
    PLOM_LOG(LogLevel::kInfo) << "reading data id:" << kCodingDataSet;
    PLOM_LOG(LogLevel::kInfo) << "Data size = " << shown.size() << "diagnosticData [ " << diag::PrintData(shown)
                              << " ]";
}

void dataValuesHashFieldProxyImpl::Received(const Samples& samples, Proxy* proxy) {
    ++s_dataValuesHash_count;
    PLOM_LOG(LogLevel::kDebug) << "DiagnosticDataDistributionServiceImpl - dataValuesHashReceived() "
                               << s_dataValuesHash_count;
    // An empty list or a null first sample skips both reads. Only the first sample is used, and
    // ReceivedUserCode ignores its value and rereads both ids.
    if (samples.empty() || samples.front() == nullptr) {
        return;
    }
    ReceivedUserCode(*samples.front(), proxy);
}

void dataValuesHashFieldProxyImpl::ReceivedUserCode(DataValuesHash /*value*/, Proxy* proxy) {
    PLOM_LOG(LogLevel::kDebug) << "####### dataValuesHash changed #######";
    // The reads run one after the other on the calling thread, so one notification can wait about
    // twice the reply timeout.
    GetDidSoftwareCompositionList(proxy);
    GetDidCalibrationDataYornDatensatz(proxy);
}

}  // namespace DiagnosticDataDistribution
}  // namespace services
}  // namespace plom
