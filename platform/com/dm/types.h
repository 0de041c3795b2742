#ifndef AC_DM_TYPES_H
#define AC_DM_TYPES_H

#include <cstdint>

namespace ac {
namespace dm {
namespace types {

/// What a diagnostic monitor reports.
enum class MonitorActionType : std::uint8_t {
    kPassed = 0,
    kFailed = 1,
};

/// Why the diagnostic manager (re)initialises a monitor; values passed through as numbers.
enum class InitMonitorReasonType : std::uint8_t {};

/// A UDS negative response code; values passed through as numbers.
enum class UDSResponseCodeType : std::uint8_t {};

}  // namespace types
}  // namespace dm
}  // namespace ac

#endif  // AC_DM_TYPES_H
