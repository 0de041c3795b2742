/*
 * Lazily builds one process-wide TimeModel. On the first Instance call, std::call_once creates it
 * with a new TimeElement, and every call, not just the first, then runs SetUpLocalTimeZone before
 * returning it.
 */
#include "BasicFunctions/time_model/time_model.h"

#include "BasicFunctions/time_model/date_time.h"

#include <mutex>

namespace basic_functions {
namespace time_model {

TimeModel* TimeModel::m_instance = nullptr;

TimeModel::TimeModel() : m_time(std::make_unique<TimeElement>()) {}

TimeModel& TimeModel::Instance() {
    static std::once_flag once;
    std::call_once(once, [] { m_instance = new TimeModel(); });
    SetUpLocalTimeZone();
    return *m_instance;
}

}  // namespace time_model
}  // namespace basic_functions
