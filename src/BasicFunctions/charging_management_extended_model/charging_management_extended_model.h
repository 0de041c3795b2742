#ifndef BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_CHARGING_MANAGEMENT_EXTENDED_MODEL_H
#define BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_CHARGING_MANAGEMENT_EXTENDED_MODEL_H

#include "BasicFunctions/charging_management_extended_model/charging_management_extended_observer_manager.h"
#include "BasicFunctions/charging_management_extended_model/charging_management_extended_resource_manager.h"
#include "BasicFunctions/model/element_observer_reference.h"

#include <functional>
#include <memory>
#include <string>
#include <type_traits>

namespace basic_functions {
namespace model {
namespace serialize {
class Serializer;
}  // namespace serialize
}  // namespace model

namespace charging_management_extended_model {

/// The process-wide store of the charging-management data: six collections,
/// and exactly one next charging timer, one setting and one reset-to-factory
/// element, whose own changes it reports as updates of their type.
///
/// Every change of the model is reported through `NotifyObservers<T>`: the
/// generic change callback first, then the observers of T.
///
/// No lock: the model must only be entered by one thread at a time (the
/// shared queue's worker, or the start-up seeding). `Instance()` creates it
/// without synchronisation.
class ChargingManagementExtendedModel : public ChargingManagementExtendedResourceManager,
                                        public ChargingManagementExtendedObserverManager {
public:
    /// The model; built and initialised on first use. Code run by the
    /// initialisation (element hooks) already gets the model under construction.
    static ChargingManagementExtendedModel* Instance();
    /// Destroys the model, if any, without notifying anyone; registrations
    /// held elsewhere stay, detached. The next `Instance()` builds a fresh one.
    static void Reset();

    ChargingManagementExtendedModel(const ChargingManagementExtendedModel&) = delete;
    ChargingManagementExtendedModel& operator=(const ChargingManagementExtendedModel&) = delete;

    std::shared_ptr<NextChargingTimerElement> GetNextChargingTimers() const { return m_next_charging_timer; }
    std::shared_ptr<SettingElement> GetSettings() const { return m_settings; }
    std::shared_ptr<ResetToFactoryDataElement> GetResetToFactoryData() const { return m_reset_to_factory_data; }

    /// The element of type T with exactly this id, or empty. For the three
    /// single-element types only their own element's id matches.
    template <typename T>
    std::shared_ptr<T> Get(const std::string& id) const;

    /// Calls fn for every element of type T, in insertion order; once for the
    /// single-element types. fn must not be empty.
    template <typename T>
    void EachElement(const std::function<void(const T&)>& fn) const;

    /// The template of new profiles; not a member of the profile collection.
    void SetBasicProfile(const std::shared_ptr<ChargingProfileElement>& profile) { m_basic_profile = profile; }

private:
    ChargingManagementExtendedModel();
    // Members go in reverse order: serializer, basic profile, the model's
    // registrations, the single elements; then the observer part (callback,
    // observer lists) and the collections.
    ~ChargingManagementExtendedModel();

    /// The serializer and the three single elements, each entered through its
    /// `Added` hook and forwarded to the model observers.
    void Init();

    /// Reports every notification of the single element as an update of type T.
    template <typename T>
    std::unique_ptr<model::ElementObserverReference> Forward(T& element);

    template <typename T>
    static constexpr bool kIsSingleElement =
        std::is_same_v<T, NextChargingTimerElement> || std::is_same_v<T, SettingElement> ||
        std::is_same_v<T, ResetToFactoryDataElement>;

    /// The member that holds the single element of type T; null for a collection type.
    template <typename T>
    const std::shared_ptr<T>* SingleElement() const noexcept;

    std::shared_ptr<NextChargingTimerElement> m_next_charging_timer;
    std::shared_ptr<SettingElement> m_settings;
    std::shared_ptr<ResetToFactoryDataElement> m_reset_to_factory_data;
    std::unique_ptr<model::ElementObserverReference> m_next_charging_timer_observer;
    std::unique_ptr<model::ElementObserverReference> m_settings_observer;
    std::unique_ptr<model::ElementObserverReference> m_reset_to_factory_data_observer;
    std::shared_ptr<ChargingProfileElement> m_basic_profile;
    std::unique_ptr<model::serialize::Serializer> m_serializer;

    static ChargingManagementExtendedModel* m_instance;
};

}  // namespace charging_management_extended_model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_CHARGING_MANAGEMENT_EXTENDED_MODEL_H
