/*
 * Implements a switch element whose restriction reason, switch value and list of allowed values
 * live in one Values struct. Copy, clear, update and compare are delegated to
 * model::ElementValues, which walks Values::Fields(). The setters check input against the name
 * tables and write through model::StoreProperty. SetSwitchValue consults the stored configuration,
 * but SetSwitchValueConfiguration never re-checks the current value, so a value a list would
 * exclude must be set before that list.
 */
#include "BasicFunctions/charging_management_extended_model/switch_control_element.h"

#include "BasicFunctions/model/element_properties.h"
#include "BasicFunctions/model/record_limits.h"

#include <algorithm>

namespace basic_functions {
namespace charging_management_extended_model {

// Built at program start in this order.
const model::EnumMap<SwitchControlElement::SwitchValue> SwitchControlElement::m_switch_value_map{
    {SwitchValue::reduced, "reduced"},
    {SwitchValue::max, "max"},
    {SwitchValue::off, "off"},
    {SwitchValue::onPermanent, "onPermanent"},
    {SwitchValue::onOnce, "onOnce"},
    {SwitchValue::timerSkipped, "timerSkipped"},
    {SwitchValue::timerActive, "timerActive"},
};
const model::EnumMap<SwitchControlElement::Property> SwitchControlElement::m_properties_enum_map{
    {Property::restrictionReason, "restrictionReason"},
    {Property::switchValue, "switchValue"},
    {Property::switchValueConfiguration, "switchValueConfiguration"},
};

const std::string& SwitchControlElement::ToString(Property property) {
    return model::ElementValues<SwitchControlElement>::ToString(property);
}

SwitchControlElement::Property SwitchControlElement::FromString(const std::string& name) {
    return model::ElementValues<SwitchControlElement>::FromString(name);
}

SwitchControlElement::Property SwitchControlElement::FromString(const char* name) {
    return model::ElementValues<SwitchControlElement>::FromString(name);
}

SwitchControlElement::SwitchControlElement(const std::string& id) : Element(id), m_values() {}

SwitchControlElement::SwitchControlElement(const std::string& id,
                                           const std::function<bool(SwitchControlElement&)>& init)
    : SwitchControlElement(id) {
    init(*this);
}

SwitchControlElement::SwitchControlElement(const SwitchControlElement& other)
    : SwitchControlElement(other.GetID(), other.m_values) {
    // The private constructor copies only id and values; without this step the copy would read as
    // unset and compare unequal, since operator== also compares the set flags.
    model::CopyPropertyMarks(other, *this);
}

SwitchControlElement::SwitchControlElement(const std::string& id, const Values& values)
    : Element(id), m_values(values) {}

SwitchControlElement::~SwitchControlElement() = default;

const std::string& SwitchControlElement::GetSpecName() const {
    // A function-local static is built on first use, so the reference stays valid and no static
    // initialisation order is involved.
    static const std::string name = "switchControls";
    return name;
}

std::unique_ptr<SwitchControlElement> SwitchControlElement::DeepCopy(const std::string& id) const {
    return model::ElementValues<SwitchControlElement>::Copy(*this, id);
}

void SwitchControlElement::ClearProperty(Property property) {
    model::ElementValues<SwitchControlElement>::Clear(*this, property);
}

bool SwitchControlElement::Update(const SwitchControlElement& other) {
    return model::ElementValues<SwitchControlElement>::UpdateInBatch(*this, other);
}

bool SwitchControlElement::operator==(const SwitchControlElement& other) const {
    return model::ElementValues<SwitchControlElement>::Equal(*this, other);
}

const std::string& SwitchControlElement::GetRestrictionReasonString() const {
    return model::NameOrUnknown(kControlRestrictionReasonNames, m_values.restrictionReason);
}

bool SwitchControlElement::SetRestrictionReason(RestrictionReason reason) {
    return model::StoreProperty(*this, m_values.restrictionReason, reason, Property::restrictionReason);
}

bool SwitchControlElement::SetRestrictionReason(const std::string& name) {
    // Contains runs first, so an unknown name returns false before GetValue is called and leaves
    // the reason unchanged.
    return kControlRestrictionReasonNames.Contains(name) &&
           SetRestrictionReason(kControlRestrictionReasonNames.GetValue(name));
}

const std::string& SwitchControlElement::GetSwitchValueString() const {
    return model::NameOrUnknown(m_switch_value_map, m_values.switchValue);
}

bool SwitchControlElement::SetSwitchValue(SwitchValue value) {
    // A cast number outside the table, such as 7, is refused here before any name lookup.
    if (!m_switch_value_map.Contains(value)) {
        return false;
    }
    // The configuration holds names, so the value is turned into its name and searched for.
    // Example: with {"off","max"} stored, SetSwitchValue(onOnce) finds no "onOnce" and returns
    // false with the value unchanged.
    if (!m_values.switchValueConfiguration.empty()) {
        const std::string& name = m_switch_value_map.GetName(value);
        if (std::find(m_values.switchValueConfiguration.begin(), m_values.switchValueConfiguration.end(), name) ==
            m_values.switchValueConfiguration.end()) {
            return false;
        }
    }
    return model::StoreProperty(*this, m_values.switchValue, value, Property::switchValue);
}

bool SwitchControlElement::SetSwitchValue(const std::string& name) {
    return m_switch_value_map.Contains(name) && SetSwitchValue(m_switch_value_map.GetValue(name));
}

bool SwitchControlElement::SetSwitchValueConfiguration(const std::vector<std::string>& names) {
    // Size, then names, then store: any failed check leaves the stored list and its flag as they
    // were.
    return model::FitsRecord(names) && model::AllNamed(m_switch_value_map, names) &&
           model::StoreProperty(*this, m_values.switchValueConfiguration, names, Property::switchValueConfiguration);
}

bool SwitchControlElement::SetSwitchValueConfiguration(const std::vector<SwitchValue>& values) {
    std::vector<std::string> names;
    // NamesOf fills names only from values in the table; the vector is then moved into the element
    // rather than copied.
    return model::FitsRecord(values) && model::NamesOf(m_switch_value_map, values, names) &&
           model::StoreProperty(*this, m_values.switchValueConfiguration, std::move(names),
                                Property::switchValueConfiguration);
}

}  // namespace charging_management_extended_model
}  // namespace basic_functions
