#ifndef BASIC_FUNCTIONS_SMART_CHARGING_STATISTIC_MODEL_SMART_CHARGING_STATISTIC_MODEL_H
#define BASIC_FUNCTIONS_SMART_CHARGING_STATISTIC_MODEL_SMART_CHARGING_STATISTIC_MODEL_H

#include "BasicFunctions/model/element_observer_reference.h"
#include "BasicFunctions/smart_charging_statistic_model/smart_charging_statistic_observer_manager.h"
#include "BasicFunctions/smart_charging_statistic_model/smart_charging_statistic_resource_manager.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace basic_functions {
namespace model {
namespace serialize {
class Serializer;
}  // namespace serialize
}  // namespace model

namespace smart_charging_statistic_model {

class VehicleReadingElement;

/// The process-wide holder of the charging statistic: histories, power
/// curves and power plans, and the one reset marker, whose own changes it
/// reports as updates of its type. Whoever changes a collection reports the
/// change through `NotifyObservers<T>`.
///
/// No lock: one thread at a time. `Instance()` creates the model without
/// synchronisation.
class SmartChargingStatisticModel : public SmartChargingStatisticResourceManager,
                                    public SmartChargingStatisticObserverManager {
public:
    /// The model; built and initialised on first use.
    static SmartChargingStatisticModel* Instance();
    /// Destroys the model, if any, without notifying anyone; registrations
    /// held elsewhere stay, detached. The next `Instance()` builds a fresh one.
    static void Reset();

    SmartChargingStatisticModel(const SmartChargingStatisticModel&) = delete;
    SmartChargingStatisticModel& operator=(const SmartChargingStatisticModel&) = delete;

    /// The element of type T with exactly this id, or empty; for the reset
    /// marker only its own id matches.
    template <typename T>
    std::shared_ptr<T> Get(const std::string& id) const;

    /// Calls fn for every element of type T, in insertion order; once for the
    /// reset marker. fn must not be empty.
    template <typename T>
    void EachElement(const std::function<void(const T&)>& fn) const;

    using VehicleReadings = std::vector<std::shared_ptr<const VehicleReadingElement>>;

    /// The whole statistic as one stored text of version 1: histories,
    /// curves, plans, each oldest first, then the reset marker. The flag is
    /// false when an element could not be written; such a text must not be
    /// stored.
    std::pair<std::string, bool> ExportResources() const;
    /// As above, with `running` (when not null) written in place of the
    /// history of its id.
    std::pair<std::string, bool> ExportResources(const ChargingHistorieElement* running) const;
    /// Replaces the collections and the reset marker by those of the text,
    /// without notifying anyone. A damaged, truncated or foreign text gives
    /// false and changes nothing.
    bool ImportResources(const std::string& text);
    /// As above; the vehicle readings of a text of version 2 go to
    /// `readings` (when not null).
    bool ImportResources(const std::string& text, VehicleReadings* readings);

    /// The readings as the stored text of their own key, tied to the stored
    /// statistic text they go with: `HashTrailerOf(statistic)`, then version
    /// byte 1, one record of type tag 5 each, the hash trailer. The flag as
    /// above.
    static std::pair<std::string, bool> ExportReadings(const VehicleReadings& readings, const std::string& statistic);
    enum class ReadingsRead : unsigned char { kRead, kOfAnotherStatistic, kUnreadable };
    /// The readings of such a text, when it is tied to `statistic`; else
    /// `readings` stays as it was: the text is of another statistic, or
    /// damaged, truncated or foreign.
    static ReadingsRead ImportReadings(const std::string& text, const std::string& statistic,
                                       VehicleReadings& readings);

private:
    SmartChargingStatisticModel();
    // Members go in reverse order: serializer, the marker's registration,
    // the marker; then the observer part (callback, observables) and the
    // collections.
    ~SmartChargingStatisticModel();

    /// The serializer with its schema, and a fresh reset marker.
    void Init();
    /// Makes marker the reset marker, forwarded to the model observers.
    void SetResetMarker(const std::shared_ptr<ResetToFactoryDataElement>& marker);

    std::shared_ptr<ResetToFactoryDataElement> m_reset_to_factory_data;
    std::unique_ptr<model::ElementObserverReference> m_reset_to_factory_data_observer;
    std::unique_ptr<model::serialize::Serializer> m_serializer;

    static SmartChargingStatisticModel* m_instance;
};

}  // namespace smart_charging_statistic_model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_SMART_CHARGING_STATISTIC_MODEL_SMART_CHARGING_STATISTIC_MODEL_H
