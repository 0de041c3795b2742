#include "BasicFunctions/charging_management_extended_model/reset_to_factory_data_element.h"

#include "BasicFunctions/model/element_properties.h"

namespace basic_functions {
namespace charging_management_extended_model {

// Built at program start in this order.
const model::EnumMap<ResetToFactoryDataElement::ResetToFactoryData>
    ResetToFactoryDataElement::m_reset_to_factory_data_map{
        {ResetToFactoryData::origin, "origin"},
        {ResetToFactoryData::notOrigin, "notOrigin"},
    };
const model::EnumMap<ResetToFactoryDataElement::Property> ResetToFactoryDataElement::m_properties_enum_map{
    {Property::resetToFactoryData, "resetToFactoryData"},
};

const std::string& ResetToFactoryDataElement::ToString(Property property) {
    return model::ElementValues<ResetToFactoryDataElement>::ToString(property);
}

ResetToFactoryDataElement::Property ResetToFactoryDataElement::FromString(const std::string& name) {
    return model::ElementValues<ResetToFactoryDataElement>::FromString(name);
}

ResetToFactoryDataElement::Property ResetToFactoryDataElement::FromString(const char* name) {
    return model::ElementValues<ResetToFactoryDataElement>::FromString(name);
}

ResetToFactoryDataElement::ResetToFactoryDataElement(const std::string& id) : Element(id), m_values() {}

ResetToFactoryDataElement::ResetToFactoryDataElement(const std::string& id,
                                                     const std::function<bool(ResetToFactoryDataElement&)>& init)
    : ResetToFactoryDataElement(id) {
    init(*this);
}

ResetToFactoryDataElement::ResetToFactoryDataElement(const ResetToFactoryDataElement& other)
    : Element(other.GetID()), m_values(other.m_values) {
    model::CopyPropertyMarks(other, *this);
}

ResetToFactoryDataElement::~ResetToFactoryDataElement() = default;

const std::string& ResetToFactoryDataElement::GetSpecName() const {
    static const std::string name = "resetToFactoryData";
    return name;
}

void ResetToFactoryDataElement::ClearProperty(Property property) {
    model::ElementValues<ResetToFactoryDataElement>::Clear(*this, property);
}

bool ResetToFactoryDataElement::Update(const ResetToFactoryDataElement& other) {
    return model::ElementValues<ResetToFactoryDataElement>::UpdateInBatch(*this, other);
}

bool ResetToFactoryDataElement::operator==(const ResetToFactoryDataElement& other) const {
    return model::ElementValues<ResetToFactoryDataElement>::Equal(*this, other);
}

const std::string& ResetToFactoryDataElement::GetResetToFactoryDataString() const {
    return model::NameOrUnknown(m_reset_to_factory_data_map, m_values.resetToFactoryData);
}

bool ResetToFactoryDataElement::SetResetToFactoryData(ResetToFactoryData value) {
    return model::StoreProperty(*this, m_values.resetToFactoryData, value, Property::resetToFactoryData);
}

bool ResetToFactoryDataElement::SetResetToFactoryData(const std::string& name) {
    return m_reset_to_factory_data_map.Contains(name) &&
           SetResetToFactoryData(m_reset_to_factory_data_map.GetValue(name));
}

}  // namespace charging_management_extended_model
}  // namespace basic_functions
