#ifndef BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_SWITCH_CONTROL_ELEMENT_H
#define BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_SWITCH_CONTROL_ELEMENT_H

#include "BasicFunctions/charging_management_extended_model/restriction_reason.h"
#include "BasicFunctions/model/element.h"
#include "BasicFunctions/model/element_properties.h"
#include "BasicFunctions/model/element_values.h"
#include "BasicFunctions/model/enum_map.h"
#include "BasicFunctions/model/error_code.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace basic_functions {
namespace charging_management_extended_model {

/// A switch: its value, why it may be restricted, and optionally the list of
/// values it may take. Owned by profiles, timers and the next charging timer;
/// an element of the model's "switchControls" while its owner is in the model.
class SwitchControlElement : public model::Element {
public:
    enum class Property : std::uint64_t {
        restrictionReason = 1,
        switchValue = 2,
        switchValueConfiguration = 3,
    };
    using RestrictionReason = ControlRestrictionReason;
    enum class SwitchValue : int {
        reduced = 0,
        max = 1,
        off = 2,
        onPermanent = 3,
        onOnce = 4,
        timerSkipped = 5,
        timerActive = 6,
    };

    /// The name; "unknown" for a number that is no property.
    static const std::string& ToString(Property property);
    /// The property of that exact name; 4 for any other text.
    static Property FromString(const std::string& name);
    static Property FromString(const char* name);
    static error_code::Resource ErrorType() { return error_code::Resource::SwitchControls; }

    /// Every property at its default and unset; an empty id gives a new UUID.
    explicit SwitchControlElement(const std::string& id);
    /// As by id, then init(*this); its result is not used.
    SwitchControlElement(const std::string& id, const std::function<bool(SwitchControlElement&)>& init);
    /// Same id, values and property-set flags; no observers.
    SwitchControlElement(const SwitchControlElement& other);
    SwitchControlElement& operator=(const SwitchControlElement&) = delete;
    ~SwitchControlElement() override;

    const std::string& GetSpecName() const override;

    /// A new element with the given id (empty: new UUID), this one's values and flags.
    std::unique_ptr<SwitchControlElement> DeepCopy(const std::string& id) const;

    void Added() {}
    void Removed() {}

    bool IsPropertySet(Property property) const { return Element::IsPropertySet(static_cast<unsigned char>(property)); }
    void MarkPropertyAsSet(Property property) { Element::MarkPropertyAsSet(static_cast<unsigned char>(property)); }
    /// Back to the default, unmarked, notified; a number that is no property does nothing.
    void ClearProperty(Property property);

    /// Copies every property set in other, without any check, and notifies once.
    bool Update(const SwitchControlElement& other);
    /// Flags and values; ids are not compared.
    bool operator==(const SwitchControlElement& other) const;
    bool operator!=(const SwitchControlElement& other) const { return !(*this == other); }

    RestrictionReason GetRestrictionReason() const { return m_values.restrictionReason; }
    const std::string& GetRestrictionReasonString() const;
    bool SetRestrictionReason(RestrictionReason reason);
    bool SetRestrictionReason(const std::string& name);

    SwitchValue GetSwitchValue() const { return m_values.switchValue; }
    const std::string& GetSwitchValueString() const;
    /// Refused for a value outside the table, and for one that a non-empty
    /// configuration does not name.
    bool SetSwitchValue(SwitchValue value);
    bool SetSwitchValue(const std::string& name);

    const std::vector<std::string>& GetSwitchValueConfiguration() const { return m_values.switchValueConfiguration; }
    /// Stored as given (order and repeats kept); empty lifts the restriction.
    /// Refused when any name is not a switch value, or for more than 255 names.
    /// The current switch value stays, also outside the new configuration.
    bool SetSwitchValueConfiguration(const std::vector<std::string>& names);
    bool SetSwitchValueConfiguration(const std::vector<SwitchValue>& values);

private:
    friend struct model::ElementValues<SwitchControlElement>;

    struct Values {
        RestrictionReason restrictionReason = RestrictionReason::defect;
        SwitchValue switchValue = SwitchValue::reduced;
        std::vector<std::string> switchValueConfiguration{};

        static auto Fields() {
            return std::make_tuple(model::Field(Property::restrictionReason, &Values::restrictionReason),
                                   model::Field(Property::switchValue, &Values::switchValue),
                                   model::Field(Property::switchValueConfiguration, &Values::switchValueConfiguration));
        }
    };

    SwitchControlElement(const std::string& id, const Values& values);

    Values m_values;

    static const model::EnumMap<SwitchValue> m_switch_value_map;
    static constexpr std::uint64_t kPropertyCount = 3;
    static const model::EnumMap<Property> m_properties_enum_map;
};

}  // namespace charging_management_extended_model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_SWITCH_CONTROL_ELEMENT_H
