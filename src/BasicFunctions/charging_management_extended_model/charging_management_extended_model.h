#ifndef BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_CHARGING_MANAGEMENT_EXTENDED_MODEL_H
#define BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_CHARGING_MANAGEMENT_EXTENDED_MODEL_H

#include "BasicFunctions/charging_management_extended_model/charging_management_extended_observer_manager.h"
#include "BasicFunctions/charging_management_extended_model/charging_management_extended_resource_manager.h"
#include "BasicFunctions/charging_management_extended_model/charging_profile_element.h"
#include "BasicFunctions/model/element_observer_reference.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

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

    /// Whether a field delete must keep the value of a profile's control of
    /// this property: a new profile holds it set (the basic profile's control
    /// does). Without a basic profile, the values that the parameter set
    /// gives every basic profile: targetSoc, minSoc and the three switches.
    bool KeepsControlValue(ChargingProfileElement::Property property) const;
    /// The same for the control element with this id when a profile of the
    /// model holds it; false for one that no profile holds (a timer's).
    bool KeepsControlValue(const std::string& control_id) const;

    /// (true, 0), or (false, error code) with the model unchanged.
    using Result = std::tuple<bool, unsigned int>;

    /// A new profile outside the model, for T = ChargingProfileElement: a deep
    /// copy of the basic profile with the parameter set's profile type, or an
    /// empty profile without one; in shared mode it refers to every timer
    /// (preferred time) of the model. Nothing is notified.
    template <typename T>
    std::unique_ptr<T> Create(const std::string& id) const;

    /// Stores a copy of a profile, timer or preferred time within the limits
    /// and locks of the current parameter set and the validator's rules,
    /// attaches it by the sharing mode and notifies (generic callback first).
    template <typename T>
    Result Add(const T& element);

    /// Where timers (T = ChargingTimerElement) or preferred times
    /// (PreferredChargingTimeElement) belong to one profile: refused with the
    /// list's code (Resource 1, Reason 14, property 3 or 17) when the
    /// profile's list names one that another profile of the model holds, so
    /// that the removal of either profile could not take it from the other.
    /// One that the model's profile of the same id holds already passes: a
    /// model stored by an earlier build may share it.
    template <typename T>
    Result CanRefer(const ChargingProfileElement& profile) const;

    /// Where all profiles share the timers (T = ChargingTimerElement) or
    /// preferred times, every profile names every one: a list written to a
    /// profile of the model that leaves one out is refused as an invalid
    /// value of the list (Resource 1, Reason 7, property 3 or 17), and one
    /// that names all of them, in any order, is put back in the model's
    /// order, so that it changes nothing. A profile the model does not hold
    /// yet passes unchanged: `Add` replaces its list by every one. Where
    /// each belongs to one profile, passes unchanged.
    template <typename T>
    Result TakeSharedList(ChargingProfileElement& profile) const;

    /// Takes a profile, timer or preferred time out, with everything that
    /// refers to it, and notifies. A profile's timers (preferred times) go
    /// with it where each belongs to one profile, but for one that another
    /// profile still names.
    template <typename T>
    Result Remove(const std::string& id);

    /// Replaces the content by a stored model. False, with the model as it
    /// was, for a text that does not read whole or does not hang together.
    /// Sends no notification; keeps the basic profile and the callback.
    bool ImportResources(const std::string& data);

    /// The stored form of the whole model, and whether every element was
    /// written. Every element comes after the elements it refers to.
    std::pair<std::string, bool> ExportResources() const;

    /// Why the content breaks a limit or rule of the current parameter set
    /// that a client's add would meet (more profiles, timers or preferred
    /// times than it allows, a profile the validator refuses), or none. For a
    /// stored model read under another set than the one it was made under.
    std::optional<std::string> BreachOfParameterSet() const;

    /// The owner of the reset element refused the factory reset that a write
    /// of origin asked for (its stored copy could not be removed) and set the
    /// element back: the writer takes the note and answers the write as failed.
    void NoteResetRefused() { m_reset_refused = true; }
    bool TakeResetRefused() { return std::exchange(m_reset_refused, false); }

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

    /// Adds a timer or preferred time (Attached<T> says which).
    template <typename T>
    Result AddAttached(const T& element);
    /// Removes a timer or preferred time by id.
    template <typename T>
    Result RemoveAttached(const std::string& id);
    /// A timer or preferred time leaves its collection: every profile but
    /// `except` stops referring to it.
    template <typename T>
    void Leave(const std::shared_ptr<T>& element, const ChargingProfileElement* except);
    /// The next charging timer lets go of a timer that is no longer in the
    /// model, so that no export writes a reference it cannot resolve. Runs
    /// after a removal's own notifications: the seeding object, told through
    /// the active profile or the setting, has chosen and routed the next
    /// timer by then, so this drops (and notifies) only what nobody chose.
    void DropRemovedNextTimer();
    /// In per-profile mode, whether the timers (preferred times) that a new
    /// profile brings fit within the set's limit beside those the model
    /// holds, those that no profile names among them: refused with the
    /// profile's code of too many (Resource 1, Reason 5 or 6, property 3 or
    /// 17) where they do not. Nothing a client made leaves for a request
    /// that did not name it; the client deletes or names the unnamed ones.
    template <typename T>
    Result Fits(const ChargingProfileElement& profile) const;
    /// In per-profile mode the timers (preferred times) of a removed profile
    /// go with it, but for one that another profile names.
    template <typename T>
    void RemoveOwned(const std::shared_ptr<ChargingProfileElement>& profile);

    /// Whether read elements can replace the content: ids unique in each
    /// collection, known profile types, every control element held once.
    bool CanImport(const std::vector<std::shared_ptr<model::Element>>& elements) const;
    /// Puts a read single element in place of the model's, with the
    /// forwarding moved to it.
    template <typename T>
    void ReplaceSingleElement(const std::shared_ptr<T>& element);
    /// After an import without a next timer or setting record: the kept
    /// element's control elements back in their collections, its references
    /// to elements that are gone dropped.
    void KeepSingleElements(bool next_timer_read, bool setting_read);

    std::shared_ptr<NextChargingTimerElement> m_next_charging_timer;
    std::shared_ptr<SettingElement> m_settings;
    std::shared_ptr<ResetToFactoryDataElement> m_reset_to_factory_data;
    std::unique_ptr<model::ElementObserverReference> m_next_charging_timer_observer;
    std::unique_ptr<model::ElementObserverReference> m_settings_observer;
    std::unique_ptr<model::ElementObserverReference> m_reset_to_factory_data_observer;
    std::shared_ptr<ChargingProfileElement> m_basic_profile;
    std::unique_ptr<model::serialize::Serializer> m_serializer;
    bool m_reset_refused{false};  // see NoteResetRefused

    static ChargingManagementExtendedModel* m_instance;
};

/// The profile type of profiles made from the basic profile: the coding
/// value, or locationBased for a value outside the table.
ChargingProfileElement::ProfileType ProfileTypeOfCoding(std::uint8_t value);

}  // namespace charging_management_extended_model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_CHARGING_MANAGEMENT_EXTENDED_MODEL_H
