/*
 * Application delegate that forwards each life-cycle and monitoring hook to Delegate_Pimpl, which
 * it builds only after installing the process's shared serial dispatch queue; the file also
 * computes the build time stamp.
 */
#include "Adapter/zul_obra1_sys_rudureve_01.h"

#include "Adapter/delegate_pimpl.h"
#include "async/serial_dispatch_queue.h"

#include <ctime>
#include <utility>

namespace plom {

// Parses the options from argv itself, then delegates.
ZUL__OBRA1_Sys_Rudureve_01::ZUL__OBRA1_Sys_Rudureve_01(int argc, char** argv)
    : ZUL__OBRA1_Sys_Rudureve_01(argc, argv, yorn::OptionParser(argc, argv)) {}

ZUL__OBRA1_Sys_Rudureve_01::ZUL__OBRA1_Sys_Rudureve_01(int argc, char** argv, yorn::Options options)
    : ZUL__OBRA1_Sys_Rudureve_01(argc, argv, std::move(options), ProcessSeams()) {}

ZUL__OBRA1_Sys_Rudureve_01::ZUL__OBRA1_Sys_Rudureve_01(int argc, char** argv, yorn::Options options, Seams seams)
    : Application::Delegate(argc, const_cast<const char**>(argv)) {
    // Installed before the pimpl is built, so everything the pimpl constructs already finds the
    // shared queue.
    async::IDispatchQueue::SetSharedQueue(std::make_unique<async::SerialDispatchQueue>());
    m_pimpl = std::make_unique<Delegate_Pimpl>(std::move(options), std::move(seams));
}

ZUL__OBRA1_Sys_Rudureve_01::~ZUL__OBRA1_Sys_Rudureve_01() = default;

void ZUL__OBRA1_Sys_Rudureve_01::will_start() {
    m_pimpl->will_start();
}

void ZUL__OBRA1_Sys_Rudureve_01::did_start() {
    m_pimpl->did_start();
}

void ZUL__OBRA1_Sys_Rudureve_01::will_terminate() {
    // Forwards to will_terminate_ara; did_terminate then has nothing left to do.
    m_pimpl->will_terminate_ara();
}

void ZUL__OBRA1_Sys_Rudureve_01::did_terminate() {}

int ZUL__OBRA1_Sys_Rudureve_01::monitoring_loop_interval() {
    return 1;
}

void ZUL__OBRA1_Sys_Rudureve_01::monitoring_loop_will_start() {
    m_pimpl->monitoring_loop_will_start();
}

// The pass count is ignored.
void ZUL__OBRA1_Sys_Rudureve_01::monitoring_loop_callback(unsigned long /*pass*/) {
    m_pimpl->monitoring_loop_callback();
}

void ZUL__OBRA1_Sys_Rudureve_01::SetAllDtcsPassed() {
    m_pimpl->SetAllDtcsPassed();
}

basic_functions::ecs::ECS* ZUL__OBRA1_Sys_Rudureve_01::GetECS() {
    return m_pimpl->GetECS();
}

bool ZUL__OBRA1_Sys_Rudureve_01::ResetChargingManagementExtended() {
    return m_pimpl->ResetChargingManagementExtended();
}

// Returns the compiler's date and time text unchanged when strptime cannot parse it.
std::string BuildTimestamp() {
    std::tm tm{};
    // __DATE__ is "Mmm dd yyyy", __TIME__ "hh:mm:ss"; the weekday is computed.
    if (strptime(__DATE__ " " __TIME__, "%b %d %Y %H:%M:%S", &tm) == nullptr) {
        return __DATE__ " " __TIME__;
    }
    // The round trip through timegm and gmtime_r fills in the weekday, which strptime leaves
    // unset; the build time is treated as UTC.
    std::time_t const seconds = timegm(&tm);
    std::tm normalised{};
    gmtime_r(&seconds, &normalised);
    // 32 bytes hold the 24 characters of the format plus the terminator.
    char text[32];
    std::strftime(text, sizeof text, "%a %b %d %H:%M:%S %Y", &normalised);
    return text;
}

}  // namespace plom
