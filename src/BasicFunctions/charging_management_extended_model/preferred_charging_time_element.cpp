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
    return model::ElementValues<PreferredChargingTimeElement>::ToString(property);
}

PreferredChargingTimeElement::Property PreferredChargingTimeElement::FromString(const std::string& name) {
    return model::ElementValues<PreferredChargingTimeElement>::FromString(name);
}

PreferredChargingTimeElement::Property PreferredChargingTimeElement::FromString(const char* name) {
    return model::ElementValues<PreferredChargingTimeElement>::FromString(name);
}

PreferredChargingTimeElement::PreferredChargingTimeElement(const std::string& id) : Element(id), m_values() {}

PreferredChargingTimeElement::PreferredChargingTimeElement(
    const std::string& id, const std::function<bool(PreferredChargingTimeElement&)>& init)
    : PreferredChargingTimeElement(id) {
    init(*this);
}

PreferredChargingTimeElement::PreferredChargingTimeElement(const PreferredChargingTimeElement& other)
    : PreferredChargingTimeElement(other.GetID(), other.m_values) {
    model::CopyPropertyMarks(other, *this);
}

PreferredChargingTimeElement::PreferredChargingTimeElement(const std::string& id, const Values& values)
    : Element(id), m_values(values) {}

PreferredChargingTimeElement::~PreferredChargingTimeElement() = default;

const std::string& PreferredChargingTimeElement::GetSpecName() const {
    static const std::string name = "preferredChargingTimes";
    return name;
}

std::unique_ptr<PreferredChargingTimeElement> PreferredChargingTimeElement::DeepCopy(const std::string& id) const {
    return model::ElementValues<PreferredChargingTimeElement>::Copy(*this, id);
}

void PreferredChargingTimeElement::ClearProperty(Property property) {
    model::ElementValues<PreferredChargingTimeElement>::Clear(*this, property);
}

bool PreferredChargingTimeElement::Update(const PreferredChargingTimeElement& other) {
    return model::ElementValues<PreferredChargingTimeElement>::UpdateInBatch(*this, other);
}

bool PreferredChargingTimeElement::operator==(const PreferredChargingTimeElement& other) const {
    return model::ElementValues<PreferredChargingTimeElement>::Equal(*this, other);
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
