#include "BasicFunctions/charging_management_extended_model/setting_element.h"

#include "BasicFunctions/charging_management_extended_model/charging_management_extended_model.h"
#include "BasicFunctions/charging_management_extended_model/charging_profile_element.h"
#include "BasicFunctions/model/element_properties.h"

namespace basic_functions {
namespace charging_management_extended_model {

const model::EnumMap<SettingElement::Property> SettingElement::m_properties_enum_map{
    {Property::activeProfile, "activeProfile"},
};

const std::string& SettingElement::ToString(Property property) {
    return model::ElementValues<SettingElement>::ToString(property);
}

SettingElement::Property SettingElement::FromString(const std::string& name) {
    return model::ElementValues<SettingElement>::FromString(name);
}

SettingElement::Property SettingElement::FromString(const char* name) {
    return model::ElementValues<SettingElement>::FromString(name);
}

SettingElement::SettingElement(const std::string& id) : Element(id), m_values() {}

SettingElement::SettingElement(const std::string& id, const std::function<bool(SettingElement&)>& init)
    : SettingElement(id) {
    init(*this);
}

SettingElement::SettingElement(const SettingElement& other) : Element(other.GetID()), m_values(other.m_values) {
    model::CopyPropertyMarks(other, *this);
}

SettingElement::~SettingElement() = default;

const std::string& SettingElement::GetSpecName() const {
    static const std::string name = "settings";
    return name;
}

void SettingElement::ClearProperty(Property property) {
    model::ElementValues<SettingElement>::Clear(*this, property);
}

bool SettingElement::Update(const SettingElement& other) {
    return model::ElementValues<SettingElement>::UpdateInBatch(*this, other);
}

bool SettingElement::operator==(const SettingElement& other) const {
    return model::ElementValues<SettingElement>::Equal(*this, other);
}

bool SettingElement::SetActiveProfile(const std::shared_ptr<ChargingProfileElement>& profile) {
    return model::StoreProperty(*this, m_values.activeProfile, profile, Property::activeProfile);
}

bool SettingElement::SetActiveProfileByID(const std::string& id) {
    const std::shared_ptr<ChargingProfileElement> profile =
        ChargingManagementExtendedModel::Instance()->GetResource<ChargingProfileElement>().Get(id);
    return profile && SetActiveProfile(profile);
}

}  // namespace charging_management_extended_model
}  // namespace basic_functions
