#include "BasicFunctions/smart_charging_statistic_model/reset_to_factory_data_element.h"

#include "BasicFunctions/model/element_properties.h"

namespace basic_functions {
namespace smart_charging_statistic_model {

namespace {

using ResetToFactoryData = ResetToFactoryDataElement::ResetToFactoryData;

}  // namespace

// Built at program start in this order.
const model::EnumMap<ResetToFactoryData> ResetToFactoryDataElement::m_reset_to_factory_data_map{
    {ResetToFactoryData::origin, "origin"},
    {ResetToFactoryData::notOrigin, "notOrigin"},
};
const model::EnumMap<ResetToFactoryDataElement::Property> ResetToFactoryDataElement::m_properties_enum_map{
    {Property::resetToFactoryData, "resetToFactoryData"},
};

const std::string& ResetToFactoryDataElement::ToString(Property property) {
    return ElementValues<ResetToFactoryDataElement>::ToString(property);
}

ResetToFactoryDataElement::Property ResetToFactoryDataElement::FromString(const std::string& name) {
    return ElementValues<ResetToFactoryDataElement>::FromString(name);
}

ResetToFactoryDataElement::Property ResetToFactoryDataElement::FromString(const char* name) {
    return ElementValues<ResetToFactoryDataElement>::FromString(name);
}

ResetToFactoryDataElement::ResetToFactoryDataElement(const std::string& id) : Element(id), m_values() {}

ResetToFactoryDataElement::ResetToFactoryDataElement(const std::string& id,
                                                     const std::function<bool(ResetToFactoryDataElement&)>& init)
    : ResetToFactoryDataElement(id) {
    init(*this);
}

ResetToFactoryDataElement::ResetToFactoryDataElement(const ResetToFactoryDataElement& other)
    : ResetToFactoryDataElement(other.GetID(), other.m_values) {
    model::CopyPropertyMarks(other, *this);
}

ResetToFactoryDataElement::ResetToFactoryDataElement(const std::string& id, const Values& values)
    : Element(id), m_values(values) {}

ResetToFactoryDataElement::~ResetToFactoryDataElement() = default;

const std::string& ResetToFactoryDataElement::GetSpecName() const {
    static const std::string name = "resetToFactoryDatas";
    return name;
}

std::unique_ptr<ResetToFactoryDataElement> ResetToFactoryDataElement::DeepCopy(const std::string& id) const {
    return ElementValues<ResetToFactoryDataElement>::Copy(*this, id);
}

void ResetToFactoryDataElement::ClearProperty(Property property) {
    model::ResetField(*this, m_values, property);
}

bool ResetToFactoryDataElement::Update(const ResetToFactoryDataElement& other) {
    return ElementValues<ResetToFactoryDataElement>::Update(*this, other);
}

bool ResetToFactoryDataElement::operator==(const ResetToFactoryDataElement& other) const {
    return model::SamePropertyMarks(*this, other) && model::SameFields(m_values, other.m_values);
}

const std::string& ResetToFactoryDataElement::GetResetToFactoryDataString() const {
    return model::NameOrUnknown(m_reset_to_factory_data_map, m_values.resetToFactoryData);
}

bool ResetToFactoryDataElement::SetResetToFactoryData(ResetToFactoryData value) {
    return FitsEnumByte(value) &&
           model::StoreProperty(*this, m_values.resetToFactoryData, value, Property::resetToFactoryData);
}

bool ResetToFactoryDataElement::SetResetToFactoryData(const std::string& name) {
    return m_reset_to_factory_data_map.Contains(name) &&
           SetResetToFactoryData(m_reset_to_factory_data_map.GetValue(name));
}

}  // namespace smart_charging_statistic_model
}  // namespace basic_functions
