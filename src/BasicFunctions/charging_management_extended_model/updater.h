#ifndef BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_UPDATER_H
#define BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_UPDATER_H

namespace basic_functions {
namespace charging_management_extended_model {

class ChargingTimerElement;

/// Work that follows an element's entry into the model and its updates.
/// Only the charging timer has such work.
class Updater {
public:
    template <typename T>
    static void AfterAdd(T& element);
};

/// A timer with weekdays gets as departure date (through `SetDepartureDate`)
/// the next date, from the time model's current time (the epoch while no
/// time is known), that falls on one of its weekdays at its departure time,
/// whether it is cyclic or not. Otherwise, or when no such date can be
/// computed (no readable departure time), nothing changes.
template <>
void Updater::AfterAdd<ChargingTimerElement>(ChargingTimerElement& timer);

}  // namespace charging_management_extended_model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_UPDATER_H
