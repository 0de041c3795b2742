#include "Adapter/naro/charging_management_extended/setting_object.h"

namespace adapter {
namespace naro {
namespace charging_management_extended {

const SettingObject::FieldRequirements SettingObject::m_field_requirements{
    {"activeProfile", field::kFree},
};

SettingObject::~SettingObject() = default;

// No field is mapped to the model yet: every write is refused as unknown.
SettingObject::RequestElement SettingObject::BasicElementFromRequest(const ara::rest::ogm::Object& /*request*/) const {
    return RequestElement{nullptr,
                          basic_functions::error_code::Builder()
                              << basic_functions::charging_management_extended_model::SettingElement::ErrorType()
                              << basic_functions::error_code::Reason::ParameterUnknown};
}

// No field is mapped from the model yet: reads show the identity only.
std::vector<std::string> SettingObject::AssignToOGM(
    const basic_functions::charging_management_extended_model::SettingElement& /*element*/,
    ara::rest::ogm::Object& /*object*/, std::int16_t /*level*/) const {
    return {};
}

}  // namespace charging_management_extended
}  // namespace naro
}  // namespace adapter
