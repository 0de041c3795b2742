#include "BasicFunctions/charging_management_extended_model/preferred_charging_time_element.h"

#include "BasicFunctions/charging_management_extended_model/time_of_day_property.h"
#include "BasicFunctions/model/element_properties.h"

namespace basic_functions {
namespace charging_management_extended_model {

const model::EnumMap<PreferredChargingTimeElement::Property> PreferredChargingTimeElement::m_properties_enum_map{
    {Property::endTime, "endTime"},
    {Property::isActivated, "isActivated"},
    {Property::startTime, "startTime"},
};

const std::string& PreferredChargingTimeElement::ToString(Property property) {
    return model::NameOrUnknown(m_properties_enum_map, property);
}

PreferredChargingTimeElement::Property PreferredChargingTimeElement::FromString(const std::string& name) {
    return model::ValueOr(m_properties_enum_map, name, Property{kPropertyCount + 1});
}

PreferredChargingTimeElement::Property PreferredChargingTimeElement::FromString(const char* name) {
    return model::ValueOr(m_properties_enum_map, name, Property{kPropertyCount + 1});
}

PreferredChargingTimeElement::PreferredChargingTimeElement(const std::string& id) : Element(id), m_values() {}

PreferredChargingTimeElement::PreferredChargingTimeElement(
    const std::string& id, const std::function<bool(PreferredChargingTimeElement&)>& init)
    : PreferredChargingTimeElement(id) {
    init(*this);
}

PreferredChargingTimeElement::PreferredChargingTimeElement(const PreferredChargingTimeElement& other)
    : PreferredChargingTimeElement(other.GetID(), other) {}

PreferredChargingTimeElement::PreferredChargingTimeElement(const std::string& id,
                                                           const PreferredChargingTimeElement& values)
    : Element(id), m_values(values.m_values) {
    model::CopyPropertyMarks(values, *this);
}

PreferredChargingTimeElement::~PreferredChargingTimeElement() = default;

const std::string& PreferredChargingTimeElement::GetSpecName() const {
    static const std::string name = "preferredChargingTimes";
    return name;
}

std::unique_ptr<PreferredChargingTimeElement> PreferredChargingTimeElement::DeepCopy(const std::string& id) const {
    return std::unique_ptr<PreferredChargingTimeElement>(new PreferredChargingTimeElement(id, *this));
}

void PreferredChargingTimeElement::ClearProperty(Property property) {
    model::ResetField(*this, m_values, property);
}

bool PreferredChargingTimeElement::Update(const PreferredChargingTimeElement& other) {
    return model::UpdateSetFields(*this, m_values, other, other.m_values);
}

bool PreferredChargingTimeElement::operator==(const PreferredChargingTimeElement& other) const {
    return model::SamePropertyMarks(*this, other) && model::SameFields(m_values, other.m_values);
}

bool PreferredChargingTimeElement::SetEndTime(const std::string& time) {
    return StoreTimeOfDay(*this, m_values.endTime, time, Property::endTime);
}

bool PreferredChargingTimeElement::SetIsActivated(bool activated) {
    return model::StoreProperty(*this, m_values.isActivated, activated, Property::isActivated);
}

bool PreferredChargingTimeElement::SetStartTime(const std::string& time) {
    return StoreTimeOfDay(*this, m_values.startTime, time, Property::startTime);
}

}  // namespace charging_management_extended_model
}  // namespace basic_functions
