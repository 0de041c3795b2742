#ifndef BASIC_FUNCTIONS_TIME_MODEL_TIME_MODEL_H
#define BASIC_FUNCTIONS_TIME_MODEL_TIME_MODEL_H

#include "BasicFunctions/time_model/time_element.h"

#include <memory>

namespace basic_functions {
namespace time_model {

/// The system's one notion of "now": a process-wide singleton owning one
/// TimeElement. Both live until the process ends.
class TimeModel {
public:
    /// Creates the model on first use (safe from any thread) and makes sure
    /// the process's local time zone is UTC unless TZ is set.
    static TimeModel& Instance();

    TimeModel(const TimeModel&) = delete;
    TimeModel& operator=(const TimeModel&) = delete;

    /// Not owned by the caller.
    TimeElement* GetTime() const { return m_time.get(); }

private:
    TimeModel();

    // Never deleted: readers may still ask for it while statics are destroyed.
    static TimeModel* m_instance;
    std::unique_ptr<TimeElement> m_time;
};

}  // namespace time_model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_TIME_MODEL_TIME_MODEL_H
