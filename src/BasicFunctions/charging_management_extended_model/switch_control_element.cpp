#include "BasicFunctions/charging_management_extended_model/switch_control_element.h"

#include "BasicFunctions/model/element_properties.h"
#include "BasicFunctions/model/record_limits.h"

#include <algorithm>

namespace basic_functions {
namespace charging_management_extended_model {

namespace {

using Property = SwitchControlElement::Property;

constexpr std::uint64_t kPropertyCount = 3;

}  // namespace

// Built at program start in this order.
const model::EnumMap<SwitchControlElement::RestrictionReason> SwitchControlElement::m_restriction_reason_map{
    {RestrictionReason::defect, "defect"},
    {RestrictionReason::initializing, "initializing"},
    {RestrictionReason::calculating, "calculating"},
};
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
    return model::NameOrUnknown(m_properties_enum_map, property);
}

SwitchControlElement::Property SwitchControlElement::FromString(const std::string& name) {
    return model::ValueOr(m_properties_enum_map, name, Property{kPropertyCount + 1});
}

SwitchControlElement::Property SwitchControlElement::FromString(const char* name) {
    return model::ValueOr(m_properties_enum_map, name, Property{kPropertyCount + 1});
}

SwitchControlElement::SwitchControlElement(const std::string& id)
    : Element(id), m_restriction_reason(RestrictionReason::defect), m_switch_value(SwitchValue::reduced) {}

SwitchControlElement::SwitchControlElement(const std::string& id,
                                           const std::function<bool(SwitchControlElement&)>& init)
    : SwitchControlElement(id) {
    init(*this);
}

SwitchControlElement::SwitchControlElement(const SwitchControlElement& other)
    : SwitchControlElement(other.GetID(), other) {}

SwitchControlElement::SwitchControlElement(const std::string& id, const SwitchControlElement& values)
    : Element(id),
      m_restriction_reason(values.m_restriction_reason),
      m_switch_value(values.m_switch_value),
      m_switch_value_configuration(values.m_switch_value_configuration) {
    model::CopyPropertyMarks(values, *this);
}

SwitchControlElement::~SwitchControlElement() = default;

const std::string& SwitchControlElement::GetSpecName() const {
    static const std::string name = "switchControls";
    return name;
}

std::unique_ptr<SwitchControlElement> SwitchControlElement::DeepCopy(const std::string& id) const {
    return std::unique_ptr<SwitchControlElement>(new SwitchControlElement(id, *this));
}

void SwitchControlElement::ClearProperty(Property property) {
    switch (property) {
        case Property::restrictionReason:
            model::ResetProperty(*this, m_restriction_reason, RestrictionReason::defect, property);
            break;
        case Property::switchValue:
            model::ResetProperty(*this, m_switch_value, SwitchValue::reduced, property);
            break;
        case Property::switchValueConfiguration:
            model::ResetProperty(*this, m_switch_value_configuration, {}, property);
            break;
    }
}

bool SwitchControlElement::Update(const SwitchControlElement& other) {
    return model::UpdateSetProperties<Property>(*this, other, kPropertyCount,
                                                [this, &other](Property property) { CopyProperty(other, property); });
}

void SwitchControlElement::CopyProperty(const SwitchControlElement& other, Property property) {
    switch (property) {
        case Property::restrictionReason:
            m_restriction_reason = other.m_restriction_reason;
            break;
        case Property::switchValue:
            m_switch_value = other.m_switch_value;
            break;
        case Property::switchValueConfiguration:
            m_switch_value_configuration = other.m_switch_value_configuration;
            break;
    }
}

bool SwitchControlElement::operator==(const SwitchControlElement& other) const {
    return model::SamePropertyMarks(*this, other) && m_restriction_reason == other.m_restriction_reason &&
           m_switch_value == other.m_switch_value && m_switch_value_configuration == other.m_switch_value_configuration;
}

const std::string& SwitchControlElement::GetRestrictionReasonString() const {
    return model::NameOrUnknown(m_restriction_reason_map, m_restriction_reason);
}

bool SwitchControlElement::SetRestrictionReason(RestrictionReason reason) {
    return model::StoreProperty(*this, m_restriction_reason, reason, Property::restrictionReason);
}

bool SwitchControlElement::SetRestrictionReason(const std::string& name) {
    return m_restriction_reason_map.Contains(name) && SetRestrictionReason(m_restriction_reason_map.GetValue(name));
}

const std::string& SwitchControlElement::GetSwitchValueString() const {
    return model::NameOrUnknown(m_switch_value_map, m_switch_value);
}

bool SwitchControlElement::SetSwitchValue(SwitchValue value) {
    if (!m_switch_value_map.Contains(value)) {
        return false;
    }
    if (!m_switch_value_configuration.empty()) {
        const std::string& name = m_switch_value_map.GetName(value);
        if (std::find(m_switch_value_configuration.begin(), m_switch_value_configuration.end(), name) ==
            m_switch_value_configuration.end()) {
            return false;
        }
    }
    return model::StoreProperty(*this, m_switch_value, value, Property::switchValue);
}

bool SwitchControlElement::SetSwitchValue(const std::string& name) {
    return m_switch_value_map.Contains(name) && SetSwitchValue(m_switch_value_map.GetValue(name));
}

bool SwitchControlElement::SetSwitchValueConfiguration(const std::vector<std::string>& names) {
    if (!model::FitsRecord(names)) {
        return false;
    }
    for (const std::string& name : names) {
        if (!m_switch_value_map.Contains(name)) {
            return false;
        }
    }
    return model::StoreProperty(*this, m_switch_value_configuration, names, Property::switchValueConfiguration);
}

bool SwitchControlElement::SetSwitchValueConfiguration(const std::vector<SwitchValue>& values) {
    if (!model::FitsRecord(values)) {
        return false;
    }
    std::vector<std::string> names;
    names.reserve(values.size());
    for (const SwitchValue value : values) {
        if (!m_switch_value_map.Contains(value)) {
            return false;
        }
        names.push_back(m_switch_value_map.GetName(value));
    }
    return model::StoreProperty(*this, m_switch_value_configuration, std::move(names),
                                Property::switchValueConfiguration);
}

}  // namespace charging_management_extended_model
}  // namespace basic_functions
