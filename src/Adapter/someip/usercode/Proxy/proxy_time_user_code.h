#ifndef PLOM_SERVICES_TIME_USER_CODE_H
#define PLOM_SERVICES_TIME_USER_CODE_H

#include "Adapter/someip/generated/interfaces/time/datatypes.h"

#include <cstdint>
#include <vector>

namespace plom {
namespace services {
namespace Time {

using Times = std::vector<qel::services::time::datatypes::DT_times_struct>;

/// True when the vehicle's unix time fits the signed seconds of the time
/// model and the calendar functions can break it down.
bool IsUsableUnixTime(std::uint64_t seconds);

/// The time job: every entry of type 1, in order, sets the time model's
/// time and then its zone offset, each when present; so the last present
/// value of each wins. A unix time that is not usable is skipped with a
/// warning.
void ApplyTimes(const Times& entries);

/// One entry of type 1 that leaves the time model as `entries` applied in
/// order do: the last usable unix time and the last zone text that the time
/// model takes (an offset, or a text that clears it), each when there is
/// one; no entry when neither is.
Times FoldTimes(const Times& entries);

/// The times user handler: posts the entries as one time job to the shared
/// queue, through the process's `SampleHold`, where the entries of later
/// samples held in the same stretch fold into them (`FoldTimes`).
void OnTimes(const Times& value);

}  // namespace Time
}  // namespace services
}  // namespace plom

#endif  // PLOM_SERVICES_TIME_USER_CODE_H
