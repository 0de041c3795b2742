#ifndef BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_CHARGING_PROFILE_ELEMENT_H
#define BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_CHARGING_PROFILE_ELEMENT_H

#include "BasicFunctions/charging_management_extended_model/charging_timer_element.h"
#include "BasicFunctions/charging_management_extended_model/preferred_charging_time_element.h"
#include "BasicFunctions/charging_management_extended_model/switch_control_element.h"
#include "BasicFunctions/charging_management_extended_model/value_control_element.h"
#include "BasicFunctions/model/element.h"
#include "BasicFunctions/model/element_observer.h"
#include "BasicFunctions/model/element_observer_reference.h"
#include "BasicFunctions/model/element_properties.h"
#include "BasicFunctions/model/element_values.h"
#include "BasicFunctions/model/enum_map.h"
#include "BasicFunctions/model/error_code.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace basic_functions {
namespace charging_management_extended_model {

/// One charging profile: a named set of charging preferences that applies
/// everywhere or at one place. It owns six control elements (elements of
/// the model's "switchControls" and "valueControls" while the profile is in
/// the model) and refers to charging timers and preferred charging times,
/// which it shares with the model and possibly other profiles. Collection
/// "chargingProfiles".
///
/// The profile observes its control elements: a change there is a change of
/// the profile. It does not observe its timers or preferred times.
class ChargingProfileElement : public model::Element, public model::ElementObserver {
public:
    enum class Property : std::uint64_t {
        autounlockAc = 1,
        autounlockDc = 2,
        chargingTimer = 3,
        customName = 4,
        electricityTariffId = 5,
        gpsPosition = 6,
        gpsRadius = 7,
        isChargingTimersTemporarilyDisabled = 8,
        isExternalServiceUsed = 9,
        isOwnCurrentUsed = 10,
        isPreferredChargingUsed = 11,
        isProfileToBeActivated = 12,
        isSmartChargingUsed = 13,
        maxChargeCurrent = 14,
        minSoc = 15,
        postalAddress = 16,
        preferredChargingTime = 17,
        profileType = 18,
        restrictionReason = 19,
        targetRange = 20,
        targetSoc = 21,
    };
    enum class ProfileType : int { locationIndependent = 0, locationBased = 1, navigationBased = 2 };
    enum class RestrictionReason : int { defect = 0, initializing = 1 };

    /// gpsRadius in metres.
    static constexpr long kMaxGpsRadius = 1000;

    /// The name; "unknown" for a number that is no property.
    static const std::string& ToString(Property property);
    /// The property of that exact name; 22 for any other text.
    static Property FromString(const std::string& name);
    static Property FromString(const char* name);
    static error_code::Resource ErrorType() { return error_code::Resource::ChargingProfiles; }

    /// Every property at its default and unset, and six new control elements
    /// (new ids; the switches limited to their allowed values, their values
    /// unset) that the profile observes; their six properties set. An empty
    /// id gives a new UUID.
    explicit ChargingProfileElement(const std::string& id);
    /// Defaults and no control elements; then init(*this). When init returns
    /// true the profile observes the control elements that init gave it.
    ChargingProfileElement(const std::string& id, const std::function<bool(ChargingProfileElement&)>& init);
    /// Same id, values and flags; the control elements copied under new ids
    /// and observed; the same timer and preferred-time objects. No observers.
    ChargingProfileElement(const ChargingProfileElement& other);
    ChargingProfileElement& operator=(const ChargingProfileElement&) = delete;
    ~ChargingProfileElement() override;

    const std::string& GetSpecName() const override;

    /// A new profile with the given id (empty: new UUID) and this one's
    /// values and flags; the control elements, timers and preferred times are
    /// copied under new ids, in no model.
    std::unique_ptr<ChargingProfileElement> DeepCopy(const std::string& id) const;

    /// Entry into the model's profiles: the three switches join the model's
    /// switch controls and the three value controls its value controls, each
    /// reported as added unless already there.
    void Added();
    /// Leaving the model: the six leave those collections, each reported when
    /// it was there. Timers and preferred times are not touched.
    void Removed();

    bool IsPropertySet(Property property) const { return Element::IsPropertySet(static_cast<unsigned char>(property)); }
    void MarkPropertyAsSet(Property property) { Element::MarkPropertyAsSet(static_cast<unsigned char>(property)); }
    /// Back to the default, unmarked, notified. For a control-element
    /// property only the control element's value is cleared and the profile's
    /// mark stays. A number that is no property does nothing.
    void ClearProperty(Property property);
    /// Whether the control element of this property is present and holds
    /// its value (currentValue, switchValue); false for another property.
    bool HoldsControlValue(Property property) const;
    /// The property under which the profile holds the control element with
    /// this id; none when it holds no such element.
    std::optional<Property> ControlPropertyOf(const std::string& control_id) const;

    /// Copies the plain properties, lists and control elements' values set
    /// in other, the values each through its checking setter; notifies once.
    /// True.
    bool Update(const ChargingProfileElement& other);
    /// Flags, values, control elements and the referenced timers and
    /// preferred times by value; ids are not compared.
    bool operator==(const ChargingProfileElement& other) const;
    bool operator!=(const ChargingProfileElement& other) const { return !(*this == other); }

    // Switch controls. The value setters are the control element's own
    // (refused outside its allowed values) and false without one; the
    // profile hears of a change through its registration. The element
    // setters store any element, an empty one too, without moving the
    // registration (`RegisterForControlElements` does).
    SwitchControlElement::SwitchValue GetAutounlockAc() const;
    bool SetAutounlockAc(SwitchControlElement::SwitchValue value);
    std::shared_ptr<SwitchControlElement> GetAutounlockAcElement() const { return m_autounlock_ac; }
    bool SetAutounlockAc(const std::shared_ptr<SwitchControlElement>& element);
    SwitchControlElement::SwitchValue GetAutounlockDc() const;
    bool SetAutounlockDc(SwitchControlElement::SwitchValue value);
    std::shared_ptr<SwitchControlElement> GetAutounlockDcElement() const { return m_autounlock_dc; }
    bool SetAutounlockDc(const std::shared_ptr<SwitchControlElement>& element);
    SwitchControlElement::SwitchValue GetMaxChargeCurrent() const;
    bool SetMaxChargeCurrent(SwitchControlElement::SwitchValue value);
    std::shared_ptr<SwitchControlElement> GetMaxChargeCurrentElement() const { return m_max_charge_current; }
    bool SetMaxChargeCurrent(const std::shared_ptr<SwitchControlElement>& element);

    // Value controls: the control element's currentValue (0 to 3000), as the
    // switch controls above.
    int GetMinSoc() const;
    bool SetMinSoc(int value);
    std::shared_ptr<ValueControlElement> GetMinSocElement() const { return m_min_soc; }
    bool SetMinSoc(const std::shared_ptr<ValueControlElement>& element);
    int GetTargetRange() const;
    bool SetTargetRange(int value);
    std::shared_ptr<ValueControlElement> GetTargetRangeElement() const { return m_target_range; }
    bool SetTargetRange(const std::shared_ptr<ValueControlElement>& element);
    int GetTargetSoc() const;
    bool SetTargetSoc(int value);
    std::shared_ptr<ValueControlElement> GetTargetSocElement() const { return m_target_soc; }
    bool SetTargetSoc(const std::shared_ptr<ValueControlElement>& element);

    // Reference lists, in insertion order. Adding refuses an empty element
    // and a 256th entry; removing leaves the property's mark as it is.
    std::vector<std::shared_ptr<ChargingTimerElement>> GetChargingTimers() const { return m_values.chargingTimer; }
    bool AddChargingTimer(const std::shared_ptr<ChargingTimerElement>& timer);
    /// The model's timer of that id; refused when the list already holds
    /// that id or the model holds no such timer.
    bool AddChargingTimer(const std::string& id);
    /// Takes out the first timer of that id; false when there is none.
    bool RemoveChargingTimer(const std::string& id);
    /// Empties the list and clears its mark. True.
    bool ClearChargingTimers();
    std::vector<std::shared_ptr<PreferredChargingTimeElement>> GetPreferredChargingTimes() const {
        return m_values.preferredChargingTime;
    }
    bool AddPreferredChargingTime(const std::shared_ptr<PreferredChargingTimeElement>& time);
    bool AddPreferredChargingTime(const std::string& id);
    bool RemovePreferredChargingTime(const std::string& id);
    bool ClearPreferredChargingTimes();

    // Texts: any text that a stored record can hold (65535 bytes). The
    // position is judged by the validator, not here.
    const std::string& GetCustomName() const { return m_values.customName; }
    bool SetCustomName(const std::string& name);
    const std::string& GetElectricityTariffId() const { return m_values.electricityTariffId; }
    bool SetElectricityTariffId(const std::string& tariff_id);
    const std::string& GetGpsPosition() const { return m_values.gpsPosition; }
    bool SetGpsPosition(const std::string& position);
    const std::string& GetPostalAddress() const { return m_values.postalAddress; }
    bool SetPostalAddress(const std::string& address);

    long GetGpsRadius() const { return m_values.gpsRadius; }
    /// 0 to 1000 m.
    bool SetGpsRadius(long radius);

    bool IsChargingTimersTemporarilyDisabled() const { return m_values.isChargingTimersTemporarilyDisabled; }
    bool SetIsChargingTimersTemporarilyDisabled(bool disabled);
    bool IsExternalServiceUsed() const { return m_values.isExternalServiceUsed; }
    bool SetIsExternalServiceUsed(bool used);
    bool IsOwnCurrentUsed() const { return m_values.isOwnCurrentUsed; }
    bool SetIsOwnCurrentUsed(bool used);
    bool IsPreferredChargingUsed() const { return m_values.isPreferredChargingUsed; }
    bool SetIsPreferredChargingUsed(bool used);
    bool IsProfileToBeActivated() const { return m_values.isProfileToBeActivated; }
    bool SetIsProfileToBeActivated(bool activated);
    bool IsSmartChargingUsed() const { return m_values.isSmartChargingUsed; }
    bool SetIsSmartChargingUsed(bool used);

    ProfileType GetProfileType() const { return m_values.profileType; }
    const std::string& GetProfileTypeString() const;
    /// Refused for a value outside the table: the stored model could not be
    /// read back with it.
    bool SetProfileType(ProfileType type);
    bool SetProfileType(const std::string& name);

    RestrictionReason GetRestrictionReason() const { return m_values.restrictionReason; }
    /// "unknown" for a value outside the table.
    const std::string& GetRestrictionReasonString() const;
    /// Any value is stored.
    bool SetRestrictionReason(RestrictionReason reason);
    bool SetRestrictionReason(const std::string& name);

    /// For each present control element, in property order: marks its
    /// property set and observes it, replacing that slot's registration.
    void RegisterForControlElements();
    /// Switches delivery through all six registrations on or off.
    void SetControlElementsObserverActive(bool active);
    /// A change of a control element: the profile's observers hear of it
    /// with the profile's id.
    void UpdateElementCallback(const std::string& id) override;

private:
    friend struct model::ElementValues<ChargingProfileElement>;

    enum class Lists { shared, copied };

    ChargingProfileElement(const std::string& id, const ChargingProfileElement& values, Lists lists);
    template <typename Visit>
    static void ForEachControl(Visit&& visit);
    template <typename T>
    bool AddReference(std::vector<std::shared_ptr<T>>& list, const std::shared_ptr<T>& element, Property property);
    template <typename T>
    bool AddReferenceById(std::vector<std::shared_ptr<T>>& list, const std::string& id, Property property);
    template <typename T>
    bool RemoveReference(std::vector<std::shared_ptr<T>>& list, const std::string& id);
    bool StoreText(std::string& field, const std::string& text, Property property);

    struct Values {
        std::vector<std::shared_ptr<ChargingTimerElement>> chargingTimer{};
        std::string customName{};
        std::string electricityTariffId{};
        std::string gpsPosition{};
        long gpsRadius = 0;
        bool isChargingTimersTemporarilyDisabled = false;
        bool isExternalServiceUsed = false;
        bool isOwnCurrentUsed = false;
        bool isPreferredChargingUsed = false;
        bool isProfileToBeActivated = false;
        bool isSmartChargingUsed = false;
        std::string postalAddress{};
        std::vector<std::shared_ptr<PreferredChargingTimeElement>> preferredChargingTime{};
        ProfileType profileType = ProfileType::locationIndependent;
        RestrictionReason restrictionReason = RestrictionReason::defect;

        static auto Fields() {
            return std::make_tuple(model::Field(Property::chargingTimer, &Values::chargingTimer),
                                   model::Field(Property::customName, &Values::customName),
                                   model::Field(Property::electricityTariffId, &Values::electricityTariffId),
                                   model::Field(Property::gpsPosition, &Values::gpsPosition),
                                   model::Field(Property::gpsRadius, &Values::gpsRadius),
                                   model::Field(Property::isChargingTimersTemporarilyDisabled,
                                                &Values::isChargingTimersTemporarilyDisabled),
                                   model::Field(Property::isExternalServiceUsed, &Values::isExternalServiceUsed),
                                   model::Field(Property::isOwnCurrentUsed, &Values::isOwnCurrentUsed),
                                   model::Field(Property::isPreferredChargingUsed, &Values::isPreferredChargingUsed),
                                   model::Field(Property::isProfileToBeActivated, &Values::isProfileToBeActivated),
                                   model::Field(Property::isSmartChargingUsed, &Values::isSmartChargingUsed),
                                   model::Field(Property::postalAddress, &Values::postalAddress),
                                   model::Field(Property::preferredChargingTime, &Values::preferredChargingTime),
                                   model::Field(Property::profileType, &Values::profileType),
                                   model::Field(Property::restrictionReason, &Values::restrictionReason));
        }
    };

    Values m_values;
    std::shared_ptr<SwitchControlElement> m_autounlock_ac;
    std::shared_ptr<SwitchControlElement> m_autounlock_dc;
    std::shared_ptr<SwitchControlElement> m_max_charge_current;
    std::shared_ptr<ValueControlElement> m_min_soc;
    std::shared_ptr<ValueControlElement> m_target_range;
    std::shared_ptr<ValueControlElement> m_target_soc;
    // Declared last: they go first, while the control elements still exist.
    std::unique_ptr<model::ElementObserverReference> m_autounlock_ac_observer;
    std::unique_ptr<model::ElementObserverReference> m_autounlock_dc_observer;
    std::unique_ptr<model::ElementObserverReference> m_max_charge_current_observer;
    std::unique_ptr<model::ElementObserverReference> m_min_soc_observer;
    std::unique_ptr<model::ElementObserverReference> m_target_range_observer;
    std::unique_ptr<model::ElementObserverReference> m_target_soc_observer;

    static const model::EnumMap<ProfileType> m_profile_type_map;
    static const model::EnumMap<RestrictionReason> m_restriction_reason_map;
    static constexpr std::uint64_t kPropertyCount = 21;
    static const model::EnumMap<Property> m_properties_enum_map;
};

}  // namespace charging_management_extended_model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_CHARGING_PROFILE_ELEMENT_H
